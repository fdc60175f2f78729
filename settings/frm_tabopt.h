#pragma once
// The settings dialog. It edits the settings record in its controls and
// stores them with ApplySettings on Save; colours and the detail scroll bar
// go into the record at once. What it changes beyond the record goes
// through the SettingsHost. Every control carries its name as objectName.
#include <QColor>
#include <QDialog>
#include <QFrame>
#include <array>
#include <functional>

#include "settings/apply.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace vornel {

class SettingsFile;
class SettingsHost;

// A colour swatch: a small box filled with its colour; a click asks for a
// new one.
class ColorSwatch : public QFrame {
 public:
  explicit ColorSwatch(QWidget* parent = nullptr);
  void SetColor(int32_t bgr);
  std::function<void()> onClick;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
};

class frmTabopt : public QDialog {
  Q_OBJECT
 public:
  frmTabopt(SettingsRecord& rec, SettingsFile& file, SettingsHost& host, QWidget* parent = nullptr);

  // Fills every control from the settings record.
  void LoadSettingsDialog();
  // What the controls hold now.
  DialogControls Controls() const;
  // Whether the beam-heading box is ticked at this moment (the rim's
  // heading numbers ask while a drawing run is on).
  bool BeamHeadingBoxTicked() const;

  // Save and Cancel, as their buttons do.
  void Save();
  void Cancel();

  // The colour chooser; it returns an invalid colour when cancelled. The
  // default opens the system's colour dialog.
  using ColorChooser = std::function<QColor(const QColor& initial)>;
  void SetColorChooser(ColorChooser chooser) { chooser_ = std::move(chooser); }
  // Where messages go; the default is a message box titled "VRN".
  using MessageSink = std::function<void(const QString&)>;
  void SetMessageSink(MessageSink sink) { messages_ = std::move(sink); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Esc is Cancel.
  void reject() override;

 private:
  void Build();
  QWidget* BuildHomePanel();
  QWidget* BuildColorPanel();
  // Puts values into the controls, or reads them back, by kDialogControls.
  void Show(const DialogControls& c);
  void ShowPosition(const DialogControls& c);
  // The widget of a control by its name.
  QWidget* Control(const char* name) const;
  void UpdateRangeLabel();
  void UnitsClicked();
  void DatabaseChanged();
  void ChooseColor(Swatch s);
  // The step of an edited box when Enter is pressed or it loses focus.
  void FinishEditing(QLineEdit* box);
  bool Edited(const QLineEdit* box) const;
  void Message(const QString& text);

  SettingsRecord& rec_;
  SettingsFile& file_;
  SettingsHost& host_;
  ColorChooser chooser_;
  MessageSink messages_;

  // The controls with behaviour of their own; the others are reached by
  // name through kDialogControls.
  QLineEdit *latitudeBox_ = nullptr, *longitudeBox_ = nullptr, *locatorBox_ = nullptr;
  QRadioButton *kmButton_ = nullptr, *milesButton_ = nullptr;
  QLabel *rangeLabel_ = nullptr, *rimLabel_ = nullptr;
  QScrollBar* rangeBar_ = nullptr;
  QRadioButton *mapperButton_ = nullptr, *mwdbButton_ = nullptr;
  QScrollBar* detailBar_ = nullptr;
  QLineEdit* mapSizeBox_ = nullptr;
  QButtonGroup* linesGroup_ = nullptr;
  QCheckBox* beamHeadingsBox_ = nullptr;
  QCheckBox *bordersBox_ = nullptr, *islandsBox_ = nullptr;
  QLineEdit *fieldFontBox_ = nullptr, *squareFontBox_ = nullptr, *prefixFontBox_ = nullptr, *textFontBox_ = nullptr;
  std::array<ColorSwatch*, kSwatchCount> swatches_{};
  QPushButton *saveButton_ = nullptr, *cancelButton_ = nullptr;
};

}  // namespace vornel
