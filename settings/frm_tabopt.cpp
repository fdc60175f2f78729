#include "settings/frm_tabopt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <type_traits>

#include "settings/settings_file.h"
#include "settings/settings_host.h"
#include "settings/units.h"

namespace vornel {

namespace {

// The step boxes sit in the gap of blanks of their sentences.
constexpr const char* kHeadCaption = "Write beam headings every          degree and a circle at zoom km/miles.";
constexpr const char* kDegsCaption = "Draw headings from center every         degree.";

// The sentence before and after its gap.
std::pair<QString, QString> SplitAtGap(const char* caption) {
  const QString s = QString::fromLatin1(caption);
  const int gap = s.indexOf(QStringLiteral("  "));
  int end = gap;
  while (end < s.size() && s[end] == QLatin1Char(' ')) ++end;
  return {s.left(gap), s.mid(end)};
}

Qt::CheckState ToQt(int state) {
  return state == 1 ? Qt::Checked : state == 2 ? Qt::PartiallyChecked : Qt::Unchecked;
}
int FromQt(Qt::CheckState s) { return s == Qt::Checked ? 1 : s == Qt::PartiallyChecked ? 2 : 0; }

void SetCheck(QCheckBox* box, int state) {
  // Grey comes only from the record; a click makes the box two-state again.
  box->setTristate(state == 2);
  box->setCheckState(ToQt(state));
}

std::string Text(const QLineEdit* e) { return e->text().toStdString(); }

void SetText(QLineEdit* e, const std::string& t) {
  const QString q = QString::fromStdString(t);
  if (e->text() != q) e->setText(q);
}

struct SwatchRow {
  const char* caption;
  const char* swatch;
  const char* check;     // the check box that switches the layer, or null
  const char* fontBox;   // the font-size box, or null
};
// Top to bottom, in the order of Swatch.
constexpr SwatchRow kRows[kSwatchCount] = {
    {"Coast lines", "piccolcoast", nullptr, nullptr},
    {"Background", "piccolback", nullptr, nullptr},
    {"Borders", "piccolborders", "chkBorders", nullptr},
    {"States USA", "piccolstates", "chkStates", nullptr},
    {"Islands", "piccolislands", "chkIslands", nullptr},
    {"Lakes", "piccolLakes", "chkLakes", nullptr},
    {"Rivers", "piccolrivers", "chkRivers", nullptr},
    {"Meridians", "piccolmer", nullptr, nullptr},
    {"Field lines", "piccolfields", nullptr, nullptr},
    {"Field font", "piccolfieldfig", nullptr, "txtfontfield"},
    {"Square lines", "piccolsquares", nullptr, nullptr},
    {"Square font", "piccolsquarelett", nullptr, "txtfontsquare"},
    {"Point", "piccolpoint", nullptr, nullptr},
    {"Prefix", "piccolpfx", nullptr, "txtfontpfx"},
    {"Text", "piccolcty", nullptr, "txtfontcty"},
};

template <class W>
W* Named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

QLabel* Label(const char* name, const QString& text, QWidget* parent) {
  return Named(new QLabel(text, parent), name);
}

}  // namespace

ColorSwatch::ColorSwatch(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::Box);
  setAutoFillBackground(true);
  setFixedSize(28, 16);
  setCursor(Qt::PointingHandCursor);
}

void ColorSwatch::SetColor(int32_t bgr) {
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor::fromRgb(BgrToArgb(bgr)));
  setPalette(p);
}

void ColorSwatch::mousePressEvent(QMouseEvent* e) {
  QFrame::mousePressEvent(e);
  if (onClick) onClick();
}

frmTabopt::frmTabopt(SettingsRecord& rec, SettingsFile& file, SettingsHost& host, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), rec_(rec), file_(file),
      host_(host) {
  setObjectName(QStringLiteral("frmTabopt"));
  setWindowTitle(QStringLiteral("Settings"));
  setModal(true);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  // The usual grey of disabled captions vanishes on this background.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
    p.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
  setPalette(p);
  Build();
  LoadSettingsDialog();
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void frmTabopt::Build() {
  auto* top = new QHBoxLayout(this);
  top->addWidget(BuildHomePanel());
  top->addWidget(BuildColorPanel(), 0, Qt::AlignTop);

  // Line edits: Enter and leaving a box run its step; keys in the position
  // boxes tell the host.
  for (QLineEdit* e : findChildren<QLineEdit*>()) e->installEventFilter(this);
  for (QLineEdit* e : {latitudeBox_, longitudeBox_, locatorBox_})
    connect(e, &QLineEdit::textChanged, this, [this] { host_.PositionTyped(); });

  connect(rangeBar_, &QScrollBar::valueChanged, this, [this] {
    host_.RangeMoved();
    UpdateRangeLabel();
  });
  connect(kmButton_, &QRadioButton::clicked, this, &frmTabopt::UnitsClicked);
  connect(milesButton_, &QRadioButton::clicked, this, &frmTabopt::UnitsClicked);
  connect(detailBar_, &QScrollBar::valueChanged, this,
          [this](int v) { rec_.OutlineDetail = static_cast<int16_t>(v); });
  connect(mapperButton_, &QRadioButton::toggled, this, &frmTabopt::DatabaseChanged);
  for (QCheckBox* c : findChildren<QCheckBox*>())
    connect(c, &QCheckBox::clicked, c, [c] { c->setTristate(false); });
  for (int i = 0; i < kSwatchCount; ++i) swatches_[i]->onClick = [this, i] { ChooseColor(static_cast<Swatch>(i)); };
  connect(saveButton_, &QPushButton::clicked, this, &frmTabopt::Save);
  connect(cancelButton_, &QPushButton::clicked, this, &frmTabopt::Cancel);
}

QWidget* frmTabopt::BuildHomePanel() {
  auto* panel = Named(new QWidget(this), "picHome");
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(0, 0, 0, 0);

  // Left column: centre, units, range, database.
  auto* left = new QVBoxLayout;
  auto* center = Named(new QGroupBox(QStringLiteral("Center"), panel), "frmLatLon");
  auto* cg = new QGridLayout(center);
  cg->addWidget(Label("lblLatdec", QStringLiteral("Decimal degrees"), center), 0, 1, 1, 2);
  cg->addWidget(Label("lblLat", QStringLiteral("Lat"), center), 1, 0);
  latitudeBox_ = Named(new QLineEdit(center), "txtLatdec");
  cg->addWidget(latitudeBox_, 1, 1);
  cg->addWidget(Label("lblSneg", QStringLiteral("S = - "), center), 1, 2);
  cg->addWidget(Label("lblLon", QStringLiteral("Long"), center), 2, 0);
  longitudeBox_ = Named(new QLineEdit(center), "txtLondec");
  cg->addWidget(longitudeBox_, 2, 1);
  cg->addWidget(Label("lblWneg", QStringLiteral("W = -"), center), 2, 2);
  cg->addWidget(Label("lblLoc", QStringLiteral("Locator:"), center), 3, 0);
  locatorBox_ = Named(new QLineEdit(center), "txtLoc");
  cg->addWidget(locatorBox_, 3, 1);
  for (QLineEdit* e : {latitudeBox_, longitudeBox_, locatorBox_}) e->setFixedWidth(90);
  left->addWidget(center);

  auto* units = Named(new QFrame(panel), "Shape2");
  units->setFrameShape(QFrame::Box);
  auto* ul = new QVBoxLayout(units);
  kmButton_ = Named(new QRadioButton(QStringLiteral("Range in Km"), units), "optkm");
  milesButton_ = Named(new QRadioButton(QStringLiteral("Range in miles"), units), "optmi");
  auto* unitGroup = new QButtonGroup(this);
  unitGroup->addButton(kmButton_);
  unitGroup->addButton(milesButton_);
  ul->addWidget(kmButton_);
  ul->addWidget(milesButton_);
  left->addWidget(units);

  auto* range = Named(new QFrame(panel), "Shape1");
  range->setFrameShape(QFrame::Box);
  auto* rl = new QGridLayout(range);
  rl->addWidget(Label("Zoom", QStringLiteral("Range"), range), 0, 0);
  rangeLabel_ = Label("lblZoom", QString(), range);
  rl->addWidget(rangeLabel_, 0, 1);
  rangeBar_ = Named(new QScrollBar(Qt::Horizontal, range), "hsbZoom");
  rangeBar_->setRange(100, 20000);
  rangeBar_->setSingleStep(100);
  rangeBar_->setPageStep(1000);
  rangeBar_->setMinimumWidth(160);
  rl->addWidget(rangeBar_, 1, 0, 1, 2);
  rimLabel_ = Label("lbllimit", QString(), range);
  rl->addWidget(rimLabel_, 2, 0, 1, 2);
  left->addWidget(range);

  auto* db = Named(new QGroupBox(QStringLiteral("Database"), panel), "Frame2");
  auto* dl = new QGridLayout(db);
  mwdbButton_ = Named(new QRadioButton(QStringLiteral("Mwdb"), db), "Option2");
  mapperButton_ = Named(new QRadioButton(QStringLiteral("Mapper"), db), "Option1");
  auto* dbGroup = new QButtonGroup(this);
  dbGroup->addButton(mapperButton_);
  dbGroup->addButton(mwdbButton_);
  dl->addWidget(mwdbButton_, 0, 0);
  dl->addWidget(mapperButton_, 0, 1);
  dl->addWidget(Label("Label15", QStringLiteral("Mwdb detail"), db), 1, 0, 1, 2);
  detailBar_ = Named(new QScrollBar(Qt::Horizontal, db), "HScroll1");
  detailBar_->setRange(1, 5);
  detailBar_->setPageStep(1);
  dl->addWidget(detailBar_, 2, 0, 1, 2);
  dl->addWidget(Label("Label13", QStringLiteral("More"), db), 3, 0, Qt::AlignLeft);
  dl->addWidget(Label("Label14", QStringLiteral("Less"), db), 3, 1, Qt::AlignRight);
  left->addWidget(db);
  left->addStretch();
  grid->addLayout(left, 0, 0);

  // Right column: map size, lines, heading and letter options, buttons.
  auto* right = new QVBoxLayout;
  auto* size = new QHBoxLayout;
  mapSizeBox_ = Named(new QLineEdit(panel), "txtviewportsize");
  mapSizeBox_->setFixedWidth(60);
  size->addWidget(mapSizeBox_);
  size->addWidget(Label("Label9", QStringLiteral("Map window size"), panel));
  size->addStretch();
  right->addLayout(size);

  auto* lines = Named(new QGroupBox(QStringLiteral("Lines"), panel), "Frame1");
  auto* ll = new QVBoxLayout(lines);
  auto* meridians = Named(new QRadioButton(QStringLiteral("Meridians"), lines), "optMer");
  auto* fields = Named(new QRadioButton(QStringLiteral("Fields"), lines), "optSquare");
  auto* fieldsAndSquares = Named(new QRadioButton(QStringLiteral("Fields and squares"), lines), "optFieldSquare");
  auto* none = Named(new QRadioButton(QStringLiteral("None"), lines), "optNone");
  linesGroup_ = new QButtonGroup(this);
  for (QRadioButton* o : {meridians, fields, fieldsAndSquares, none}) {
    linesGroup_->addButton(o);
    ll->addWidget(o);
  }
  right->addWidget(lines);

  // A check box, then its sentence with the step box in the sentence's gap.
  auto stepRow = [&](const char* boxName, const char* labelName, const char* caption, const char* stepName) {
    auto* row = new QHBoxLayout;
    auto* box = Named(new QCheckBox(panel), boxName);
    row->addWidget(box, 0, Qt::AlignTop);
    const auto [before, after] = SplitAtGap(caption);
    auto* sentence = new QHBoxLayout;
    sentence->setSpacing(4);
    sentence->addWidget(Label(labelName, before, panel));
    auto* step = Named(new QLineEdit(panel), stepName);
    step->setFixedWidth(36);
    sentence->addWidget(step);
    auto* tail = Label((std::string(labelName) + "Tail").c_str(), after, panel);
    tail->setWordWrap(true);
    sentence->addWidget(tail, 1);
    row->addLayout(sentence, 1);
    right->addLayout(row);
    return box;
  };
  beamHeadingsBox_ = stepRow("chkHead", "Label4", kHeadCaption, "txtHeadDeg");
  stepRow("chkDegs", "Label5", kDegsCaption, "txtDegs");

  auto checkRow = [&](const char* boxName, const char* labelName, const char* caption) {
    auto* row = new QHBoxLayout;
    row->addWidget(Named(new QCheckBox(panel), boxName), 0, Qt::AlignTop);
    auto* label = Label(labelName, QString::fromLatin1(caption), panel);
    label->setWordWrap(true);
    label->setMinimumWidth(260);
    row->addWidget(label, 1);
    right->addLayout(row);
  };
  checkRow("chkFiltr", "Label6", "Write field letters if fields is enabled ? (AAxxxx)");
  checkRow("chkSQfig", "Label7", "If fields and squares is enabled do you want square figures? (xx99xx)");
  right->addStretch();

  auto* buttons = new QHBoxLayout;
  saveButton_ = Named(new QPushButton(QStringLiteral("Save"), this), "CMDdONE");
  cancelButton_ = Named(new QPushButton(QStringLiteral("Cancel"), panel), "cmdCancel");
  // Enter belongs to the text boxes' steps, never to a button.
  for (QPushButton* b : {saveButton_, cancelButton_}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  buttons->addStretch();
  buttons->addWidget(saveButton_);
  buttons->addWidget(cancelButton_);
  right->addLayout(buttons);
  grid->addLayout(right, 0, 1);
  return panel;
}

QWidget* frmTabopt::BuildColorPanel() {
  auto* panel = Named(new QWidget(this), "picCol");
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setVerticalSpacing(6);
  grid->addWidget(Label("lblColour", QStringLiteral("Colour"), panel), 0, 1);
  QLineEdit** fontBoxes[] = {&fieldFontBox_, &squareFontBox_, &prefixFontBox_, &textFontBox_};
  int font = 0;
  for (int i = 0; i < kSwatchCount; ++i) {
    const SwatchRow& r = kRows[i];
    const int row = i + 1;
    if (r.check) {
      auto* box = Named(new QCheckBox(QString::fromLatin1(r.caption), panel), r.check);
      grid->addWidget(box, row, 0);
      if (std::string(r.check) == "chkBorders") bordersBox_ = box;
      if (std::string(r.check) == "chkIslands") islandsBox_ = box;
    } else {
      grid->addWidget(new QLabel(QString::fromLatin1(r.caption), panel), row, 0);
    }
    swatches_[i] = Named(new ColorSwatch(panel), r.swatch);
    grid->addWidget(swatches_[i], row, 1);
    if (r.fontBox) {
      auto* box = Named(new QLineEdit(panel), r.fontBox);
      box->setFixedWidth(32);
      grid->addWidget(box, row, 2);
      *fontBoxes[font++] = box;
    }
    // The "Font" header stands over the first font box.
    if (std::string(r.swatch) == "piccolfields")
      grid->addWidget(Label("lblFont", QStringLiteral("Font"), panel), row, 2);
  }
  grid->setRowStretch(kSwatchCount + 1, 1);
  return panel;
}

QWidget* frmTabopt::Control(const char* name) const {
  return findChild<QWidget*>(QString::fromLatin1(name));
}

void frmTabopt::ShowPosition(const DialogControls& c) {
  SetText(latitudeBox_, c.latitude);
  SetText(longitudeBox_, c.longitude);
  SetText(locatorBox_, c.locator);
}

void frmTabopt::Show(const DialogControls& c) {
  // The record may select none of the options of a group.
  const auto groups = findChildren<QButtonGroup*>();
  for (QButtonGroup* g : groups) g->setExclusive(false);
  for (const DialogControl& row : kDialogControls) {
    QWidget* w = Control(row.control);
    std::visit(
        [&](auto member) {
          const auto& value = c.*member;
          using V = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<V, std::string>) {
            if (auto* box = qobject_cast<QLineEdit*>(w)) SetText(box, value);
            if (auto* label = qobject_cast<QLabel*>(w)) label->setText(QString::fromStdString(value));
          } else if constexpr (std::is_same_v<V, int>) {
            if (auto* box = qobject_cast<QCheckBox*>(w)) SetCheck(box, value);
            if (auto* bar = qobject_cast<QScrollBar*>(w)) bar->setValue(value);
          } else {
            if (auto* option = qobject_cast<QRadioButton*>(w)) option->setChecked(value);
          }
        },
        row.value);
  }
  for (QButtonGroup* g : groups) g->setExclusive(true);
  DatabaseChanged();
  for (int i = 0; i < kSwatchCount; ++i) swatches_[i]->SetColor(c.swatches[i]);
}

void frmTabopt::LoadSettingsDialog() { Show(LoadControls(rec_)); }

DialogControls frmTabopt::Controls() const {
  DialogControls c;
  for (const DialogControl& row : kDialogControls) {
    const QWidget* w = Control(row.control);
    std::visit(
        [&](auto member) {
          auto& value = c.*member;
          using V = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<V, std::string>) {
            if (auto* box = qobject_cast<const QLineEdit*>(w)) value = Text(box);
            if (auto* label = qobject_cast<const QLabel*>(w)) value = label->text().toStdString();
          } else if constexpr (std::is_same_v<V, int>) {
            if (auto* box = qobject_cast<const QCheckBox*>(w)) value = FromQt(box->checkState());
            if (auto* bar = qobject_cast<const QScrollBar*>(w)) value = bar->value();
          } else {
            if (auto* option = qobject_cast<const QRadioButton*>(w)) value = option->isChecked();
          }
        },
        row.value);
  }
  for (int i = 0; i < kSwatchCount; ++i) c.swatches[i] = SwatchColor(rec_, static_cast<Swatch>(i));
  return c;
}

bool frmTabopt::BeamHeadingBoxTicked() const { return beamHeadingsBox_->checkState() == Qt::Checked; }

void frmTabopt::UpdateRangeLabel() {
  rangeLabel_->setText(QString::fromStdString(RangeLabel(rangeBar_->value(), kmButton_->isChecked())));
}

void frmTabopt::UnitsClicked() {
  UpdateRangeLabel();
  rimLabel_->setText(QString::fromStdString(RimLabel(kmButton_->isChecked())));
}

void frmTabopt::DatabaseChanged() {
  const bool on = BordersIslandsEnabled(mapperButton_->isChecked());
  bordersBox_->setEnabled(on);
  islandsBox_->setEnabled(on);
}

void frmTabopt::ChooseColor(Swatch s) {
  int32_t& color = SwatchColor(rec_, s);
  const QColor initial = QColor::fromRgb(BgrToArgb(color));
  const QColor chosen = chooser_ ? chooser_(initial) : QColorDialog::getColor(initial, this);
  if (chosen.isValid()) color = ArgbToBgr(chosen.rgb());
  swatches_[static_cast<int>(s)]->SetColor(color);
}

// The locator step runs only on a locator the user typed: passing through
// the box must not move a home typed as degrees to its sub-square's centre.
bool frmTabopt::Edited(const QLineEdit* box) const { return box != locatorBox_ || box->isModified(); }

void frmTabopt::FinishEditing(QLineEdit* box) {
  if (box == prefixFontBox_ || box == textFontBox_ || box == fieldFontBox_ || box == squareFontBox_) {
    SetText(box, ClampFontSize(Text(box)));
  } else if (box == mapSizeBox_) {
    SetText(box, CheckMapWindowSize(Text(box)));
  } else if (box == latitudeBox_ || box == longitudeBox_ || box == locatorBox_) {
    DialogControls c = Controls();
    const bool ok = box == latitudeBox_ ? LatitudeStep(c) : box == longitudeBox_ ? LongitudeStep(c) : LocatorStep(c);
    if (ok) ShowPosition(c);
    box->setModified(false);
  }
}

bool frmTabopt::eventFilter(QObject* watched, QEvent* event) {
  auto* box = qobject_cast<QLineEdit*>(watched);
  if (!box) return QDialog::eventFilter(watched, event);
  const bool position = box == latitudeBox_ || box == longitudeBox_ || box == locatorBox_;
  if (event->type() == QEvent::KeyPress) {
    if (position) host_.PositionTyped();
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (Edited(box)) FinishEditing(box);
      return true;  // swallowed: Enter never closes the dialog
    }
  } else if (event->type() == QEvent::FocusOut) {
    if (Edited(box)) FinishEditing(box);
  }
  return QDialog::eventFilter(watched, event);
}

void frmTabopt::Message(const QString& text) {
  if (messages_) messages_(text);
  else QMessageBox::warning(this, QStringLiteral("VRN"), text);
}

void frmTabopt::Save() {
  const ApplyResult r = ApplySettings(Controls(), rec_, file_, host_);
  if (!r.stored) return Message(QString::fromStdString(r.stored.message));
  if (!r.saved) Message(QString::fromStdString(r.saved.message));
  QDialog::accept();
}

void frmTabopt::Cancel() {
  QDialog::reject();
  LoadSettingsDialog();
  FinishEditing(locatorBox_);
}

void frmTabopt::reject() { Cancel(); }

}  // namespace vornel
