#include <QApplication>

#include "app/frm_map.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  vornel::frmMap w;
  w.show();
  return app.exec();
}
