#pragma once
// The DX position toolbar: a small caption-less tool window above the main
// window in which the user names a DX station by prefix or by locator.
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <string>
#include <vector>

#include "dx/country_file.h"
#include "dx/dx_host.h"
#include "dx/prefix_db.h"

class QCheckBox;
class QFrame;
class QPushButton;
class QSizeGrip;

namespace vornel {

// The close picture: a hand-drawn push button that shows its image
// inverted while it is pressed and the pointer is over it.
class ClosePicture : public QWidget {
  Q_OBJECT
 public:
  explicit ClosePicture(QWidget* parent);
  bool Inverted() const { return inverted_; }
  QSize sizeHint() const override;

 signals:
  // Released over the picture.
  void clicked();
  // Any release of the left button that was pressed on it.
  void released();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void SetInverted(bool on);
  QImage image_;
  bool buttonDown_ = false;
  bool inverted_ = false;
};

// The caption strip: any button pressed on it drags the window.
class CaptionStrip : public QLabel {
  Q_OBJECT
 public:
  explicit CaptionStrip(const QString& text, QWidget* parent) : QLabel(text, parent) {}
 signals:
  void dragged();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  // Without the system's move loop the strip moves the window itself.
  bool manualMove_ = false;
  QPoint grabOffset_;
};

class Toolbar;

// cbopfx: editable, unsorted, with type-ahead.
class PrefixCombo : public QComboBox {
  Q_OBJECT
 public:
  PrefixCombo(Toolbar& toolbar, QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  Toolbar& toolbar_;
};

// txtLoc: Enter or leaving the box enters the locator.
class LocatorEdit : public QLineEdit {
  Q_OBJECT
 public:
  LocatorEdit(Toolbar& toolbar, QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  Toolbar& toolbar_;
};

// While the host is busy the toolbar leaves the map alone; shown, it gives
// the prefix list the focus; a locator box left without an edit is not
// entered again.
class Toolbar : public QWidget {
  Q_OBJECT
 public:
  // Loads the toolbar hidden, owned by `mainWindow` (it stays above it and
  // hides and shows with it), and loads the prefix database from `folder`,
  // its index kept in `indexFolder` (empty: `folder`).
  Toolbar(QWidget* mainWindow, DxHost& host, const std::string& folder, const std::string& indexFolder = {});
  ~Toolbar() override;

  const PrefixDatabase& Database() const { return db_; }
  // What the prefix database's load reported; empty when all was well.
  const std::string& LoadProblem() const { return loadProblem_; }
  // The country file "cty.dat" beside the prefix list, for call signs
  // typed into the locator box (empty without one), and what its reading
  // reported.
  const CountryFile& Countries() const { return countries_; }
  const std::string& CountryProblem() const { return countryProblem_; }
  const std::string& TypedPrefix() const { return typedPrefix_; }
  // The size after loading, which the window never goes below (pixels).
  QSize MinimumSize() const { return minimumSize_; }

  // A drawing run empties the prefix box's text and the locator box.
  void ClearEntries();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  friend class PrefixCombo;
  friend class LocatorEdit;

  // The entry at `index` is chosen (mouse, arrow keys).
  void PrefixChoice(int index);
  // Draws the path to the entry's position and shows its readout.
  void ShowPrefix(int index);
  // The locator box's text is entered (Enter, or leaving the box): a
  // locator, or a call sign when the country file is there.
  void LocatorEntry();
  void CallEntry(const QString& text);
  void CloseClicked();

  DxHost& host_;
  PrefixDatabase db_;
  CountryFile countries_;
  std::string countryProblem_;
  std::vector<std::string> entriesUtf8_;
  std::string loadProblem_;
  std::string typedPrefix_;
  QSize minimumSize_;
  // The controls; each carries its name ("cbopfx", "txtLoc", ...) as its
  // object name.
  ClosePicture* closePicture_ = nullptr;
  CaptionStrip* captionStrip_ = nullptr;
  QFrame* frame_ = nullptr;
  QLabel* locatorLabel_ = nullptr;
  LocatorEdit* locatorBox_ = nullptr;
  QLabel* prefixLabel_ = nullptr;
  PrefixCombo* prefixBox_ = nullptr;
  QPushButton* keepLineButton_ = nullptr;
  QCheckBox* longPathBox_ = nullptr;  // "chkLongPath": the long path too
  QSizeGrip* grip_ = nullptr;
};

// Twips (1/1440 inch) to pixels of the screen the widget is on.
int TwipsToPixelsX(const QWidget* w, int twips);
int TwipsToPixelsY(const QWidget* w, int twips);

}  // namespace vornel
