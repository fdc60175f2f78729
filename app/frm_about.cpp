#include "app/frm_about.h"

#include "io/places.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>
#include <numbers>

#include "app/layout.h"

namespace vornel {

namespace {

// The box's size in twips; it grows when its texts need more room.
constexpr int kAboutWidthTwips = 5475;
constexpr int kAboutHeightTwips = 4245;

QLabel* Text(QWidget* parent, const QString& text, const char* name) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setWordWrap(true);
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return l;
}

// The program's picture: a small azimuthal map, rim and heading lines
// around the home station.
QPixmap ProgramPicture(int side) {
  QPixmap pm(side, side);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c(side / 2.0, side / 2.0);
  const double r = side / 2.0 - 2;
  p.setPen(QPen(QColor(0x0F, 0x0F, 0x0F), 1.5));
  p.setBrush(QColor(0xE8, 0xF0, 0xFF));
  p.drawEllipse(c, r, r);
  p.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1));
  for (int deg = 0; deg < 180; deg += 30) {
    const double a = deg * std::numbers::pi / 180;
    p.drawLine(c + QPointF(r * std::sin(a), -r * std::cos(a)), c - QPointF(r * std::sin(a), -r * std::cos(a)));
  }
  p.setPen(QPen(QColor(0xFF, 0, 0), 2));
  p.drawLine(c, c + QPointF(r * 0.8 * std::sin(1.0), -r * 0.8 * std::cos(1.0)));
  p.setBrush(Qt::black);
  p.setPen(Qt::NoPen);
  p.drawEllipse(c, 2.5, 2.5);
  return pm;
}

double DpiOf(const QWidget* w) {
  const QScreen* s = w ? w->screen() : nullptr;
  if (!s) s = QGuiApplication::primaryScreen();
  return s ? s->logicalDotsPerInch() : 96.0;
}

}  // namespace

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
  setObjectName("frmAbout");
  setWindowTitle("About Vornel");
  setModal(true);

  Label1 = new QLabel("Vornel ", this);
  Label1->setObjectName("Label1");
  QFont big = Label1->font();
  big.setPointSize(12);
  big.setBold(true);
  Label1->setFont(big);

  lblName = Text(this, "Version 2.1", "lblName");
  Label2 = Text(this, "An azimuthal-equidistant map centred on your station,", "Label2");
  Label3 = Text(this,
                "for radio amateurs: a straight line from the centre is the short path, its "
                "direction the beam heading.",
                "Label3");
  Label6 = Text(this,
                "Outlines (\"Mwdb\"): GSHHG 2.3.7 shorelines, national borders and rivers, "
                "read through GMT. GNU LGPL v3 or later.",
                "Label6");
  Label5 = Text(this,
                "Outline \"Mapper\" and US states: GSHHG 2.3.7 with the USA from gmt-dcw "
                "(Digital Chart of the World for GMT). GNU LGPL v3 or later.",
                "Label5");
  Label10 = Text(this,
                 "Prefixes: the DXCC country file cty.dat by Jim Reisert AD1C, MIT licence, "
                 "from Debian's hamradio-files.",
                 "Label10");
  Label4 = Text(this,
                "Terms of use: Vornel may be used and passed on freely. It comes without any "
                "warranty; check distances and headings before you rely on them. The map data "
                "keep their own licences.",
                "Label4");
  Label7 = Text(this, "More on the program and its data:", "Label7");
  // An installed program has its manual; a build has its sources' README.
  Label8 = Text(this,
                IsInstalledProgram(ExecutableFolder()) ? "The manual: F1 in the map window, or \"man vornel\"."
                                                       : "README.md beside the sources.",
                "Label8");
  Label9 = Text(this, "Thanks to everyone who tried Vornel out and told us what they found.", "Label9");

  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setPixmap(ProgramPicture(56));
  Image1->setAlignment(Qt::AlignCenter);

  CmdExit = new QPushButton("Exit", this);
  CmdExit->setObjectName("CmdExit");
  CmdExit->setAutoDefault(false);
  cmdOk = new QPushButton("Cancel", this);
  cmdOk->setObjectName("cmdOk");
  cmdOk->setDefault(true);  // Enter does not end the program by accident
  connect(CmdExit, &QPushButton::clicked, this, [this] {
    choice_ = AboutChoice::Exit;
    accept();
  });
  connect(cmdOk, &QPushButton::clicked, this, [this] {
    choice_ = AboutChoice::Cancel;
    reject();
  });
  // Esc and the close button leave the choice at "Cancel".
  connect(this, &QDialog::rejected, this, [this] { choice_ = AboutChoice::Cancel; });

  auto* left = new QVBoxLayout;
  left->addWidget(Label1);
  left->addWidget(lblName);
  left->addWidget(Label2);
  left->addWidget(Label3);
  left->addWidget(Image1, 0, Qt::AlignLeft);
  left->addStretch(1);
  left->addWidget(Label7);
  left->addWidget(Label8);

  auto* right = new QVBoxLayout;
  right->addWidget(Label6);
  right->addWidget(Label5);
  right->addWidget(Label10);
  right->addWidget(Label4);
  right->addStretch(1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(CmdExit);
  buttons->addWidget(cmdOk);

  auto* grid = new QGridLayout(this);
  grid->addLayout(left, 0, 0);
  grid->addLayout(right, 0, 1);
  grid->addWidget(Label9, 1, 0, 1, 2);
  grid->addLayout(buttons, 2, 0, 1, 2);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);

  const double dpi = DpiOf(parent);
  resize(QSize(TwipsToPixels(kAboutWidthTwips, dpi), TwipsToPixels(kAboutHeightTwips, dpi))
             .expandedTo(sizeHint()));
}

QPoint frmAbout::CentredOver(const QRect& parent, const QSize& box) {
  return {parent.left() + parent.width() / 2 - box.width() / 2, parent.top() + parent.height() / 2 - box.height() / 2};
}

void frmAbout::PlaceOver(const QWidget* parent) {
  if (!parent) return;
  move(CentredOver(parent->frameGeometry(), frameGeometry().size()));
}

void frmAbout::showEvent(QShowEvent* e) {
  PlaceOver(parentWidget());
  QDialog::showEvent(e);
}

AboutChoice frmAbout::Ask(QWidget* parent) {
  frmAbout box(parent);
  box.exec();
  return box.Choice();
}

}  // namespace vornel
