#pragma once
// frmAbout: the about box of "E&xit". It says what the program is, credits
// the map data and gives the terms of use; "Exit" ends the program,
// "Cancel" (or closing the box) goes back to it.
#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>

class QLabel;
class QPushButton;

namespace vornel {

enum class AboutChoice { Exit, Cancel };

class frmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit frmAbout(QWidget* parent = nullptr);

  // Shows the box modally, centred over `parent`, and tells which button
  // was chosen.
  static AboutChoice Ask(QWidget* parent);

  // Places the box centred over `parent`'s frame (or leaves it where it is
  // without a parent).
  void PlaceOver(const QWidget* parent);
  // Top-left corner of a box of `box` size centred over `parent`.
  static QPoint CentredOver(const QRect& parent, const QSize& box);

  AboutChoice Choice() const { return choice_; }

  QLabel* Label1 = nullptr;   // the program's name
  QLabel* lblName = nullptr;  // version
  QLabel* Label2 = nullptr;   // what the program is
  QLabel* Label3 = nullptr;
  QLabel* Label6 = nullptr;   // credits: "Mwdb" outlines
  QLabel* Label5 = nullptr;   // credits: "Mapper" outline
  QLabel* Label10 = nullptr;  // credits: prefix list
  QLabel* Label4 = nullptr;   // terms of use
  QLabel* Label7 = nullptr;   // where to read more
  QLabel* Label8 = nullptr;
  QLabel* Label9 = nullptr;   // thanks
  QLabel* Image1 = nullptr;   // the program's picture
  QPushButton* CmdExit = nullptr;
  QPushButton* cmdOk = nullptr;  // "Cancel"

 protected:
  // Placed once shown, when the window frame is known.
  void showEvent(QShowEvent* e) override;

 private:
  AboutChoice choice_ = AboutChoice::Cancel;
};

}  // namespace vornel
