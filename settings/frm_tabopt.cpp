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

ColourSwatch::ColourSwatch(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::Box);
  setAutoFillBackground(true);
  setFixedSize(28, 16);
  setCursor(Qt::PointingHandCursor);
}

void ColourSwatch::SetColour(int32_t bgr) {
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor::fromRgb(BgrToArgb(bgr)));
  setPalette(p);
}

void ColourSwatch::mousePressEvent(QMouseEvent* e) {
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
  top->addWidget(BuildColourPanel(), 0, Qt::AlignTop);

  // Line edits: Enter and leaving a box run its step; keys in the position
  // boxes tell the host.
  for (QLineEdit* e : findChildren<QLineEdit*>()) e->installEventFilter(this);
  for (QLineEdit* e : {txtLatdec_, txtLondec_, txtLoc_})
    connect(e, &QLineEdit::textChanged, this, [this] { host_.PositionTyped(); });

  connect(hsbZoom_, &QScrollBar::valueChanged, this, [this] {
    host_.RangeMoved();
    UpdateRangeLabel();
  });
  connect(optkm_, &QRadioButton::clicked, this, &frmTabopt::UnitsClicked);
  connect(optmi_, &QRadioButton::clicked, this, &frmTabopt::UnitsClicked);
  connect(HScroll1_, &QScrollBar::valueChanged, this,
          [this](int v) { rec_.OutlineDetail = static_cast<int16_t>(v); });
  connect(Option1_, &QRadioButton::toggled, this, &frmTabopt::DatabaseChanged);
  for (QCheckBox* c : findChildren<QCheckBox*>())
    connect(c, &QCheckBox::clicked, c, [c] { c->setTristate(false); });
  for (int i = 0; i < kSwatchCount; ++i) swatches_[i]->onClick = [this, i] { ChooseColour(static_cast<Swatch>(i)); };
  connect(CMDdONE_, &QPushButton::clicked, this, &frmTabopt::Save);
  connect(cmdCancel_, &QPushButton::clicked, this, &frmTabopt::Cancel);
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
  txtLatdec_ = Named(new QLineEdit(center), "txtLatdec");
  cg->addWidget(txtLatdec_, 1, 1);
  cg->addWidget(Label("lblSneg", QStringLiteral("S = - "), center), 1, 2);
  cg->addWidget(Label("lblLon", QStringLiteral("Long"), center), 2, 0);
  txtLondec_ = Named(new QLineEdit(center), "txtLondec");
  cg->addWidget(txtLondec_, 2, 1);
  cg->addWidget(Label("lblWneg", QStringLiteral("W = -"), center), 2, 2);
  cg->addWidget(Label("lblLoc", QStringLiteral("Locator:"), center), 3, 0);
  txtLoc_ = Named(new QLineEdit(center), "txtLoc");
  cg->addWidget(txtLoc_, 3, 1);
  for (QLineEdit* e : {txtLatdec_, txtLondec_, txtLoc_}) e->setFixedWidth(90);
  left->addWidget(center);

  auto* units = Named(new QFrame(panel), "Shape2");
  units->setFrameShape(QFrame::Box);
  auto* ul = new QVBoxLayout(units);
  optkm_ = Named(new QRadioButton(QStringLiteral("Range in Km"), units), "optkm");
  optmi_ = Named(new QRadioButton(QStringLiteral("Range in miles"), units), "optmi");
  auto* unitGroup = new QButtonGroup(this);
  unitGroup->addButton(optkm_);
  unitGroup->addButton(optmi_);
  ul->addWidget(optkm_);
  ul->addWidget(optmi_);
  left->addWidget(units);

  auto* range = Named(new QFrame(panel), "Shape1");
  range->setFrameShape(QFrame::Box);
  auto* rl = new QGridLayout(range);
  rl->addWidget(Label("Zoom", QStringLiteral("Range"), range), 0, 0);
  lblZoom_ = Label("lblZoom", QString(), range);
  rl->addWidget(lblZoom_, 0, 1);
  hsbZoom_ = Named(new QScrollBar(Qt::Horizontal, range), "hsbZoom");
  hsbZoom_->setRange(100, 20000);
  hsbZoom_->setSingleStep(100);
  hsbZoom_->setPageStep(1000);
  hsbZoom_->setMinimumWidth(160);
  rl->addWidget(hsbZoom_, 1, 0, 1, 2);
  lbllimit_ = Label("lbllimit", QString(), range);
  rl->addWidget(lbllimit_, 2, 0, 1, 2);
  left->addWidget(range);

  auto* db = Named(new QGroupBox(QStringLiteral("Database"), panel), "Frame2");
  auto* dl = new QGridLayout(db);
  Option2_ = Named(new QRadioButton(QStringLiteral("Mwdb"), db), "Option2");
  Option1_ = Named(new QRadioButton(QStringLiteral("Mapper"), db), "Option1");
  auto* dbGroup = new QButtonGroup(this);
  dbGroup->addButton(Option1_);
  dbGroup->addButton(Option2_);
  dl->addWidget(Option2_, 0, 0);
  dl->addWidget(Option1_, 0, 1);
  dl->addWidget(Label("Label15", QStringLiteral("Mwdb detail"), db), 1, 0, 1, 2);
  HScroll1_ = Named(new QScrollBar(Qt::Horizontal, db), "HScroll1");
  HScroll1_->setRange(1, 5);
  HScroll1_->setPageStep(1);
  dl->addWidget(HScroll1_, 2, 0, 1, 2);
  dl->addWidget(Label("Label13", QStringLiteral("More"), db), 3, 0, Qt::AlignLeft);
  dl->addWidget(Label("Label14", QStringLiteral("Less"), db), 3, 1, Qt::AlignRight);
  left->addWidget(db);
  left->addStretch();
  grid->addLayout(left, 0, 0);

  // Right column: map size, lines, heading and letter options, buttons.
  auto* right = new QVBoxLayout;
  auto* size = new QHBoxLayout;
  txtviewportsize_ = Named(new QLineEdit(panel), "txtviewportsize");
  txtviewportsize_->setFixedWidth(60);
  size->addWidget(txtviewportsize_);
  size->addWidget(Label("Label9", QStringLiteral("Map window size"), panel));
  size->addStretch();
  right->addLayout(size);

  auto* lines = Named(new QGroupBox(QStringLiteral("Lines"), panel), "Frame1");
  auto* ll = new QVBoxLayout(lines);
  optMer_ = Named(new QRadioButton(QStringLiteral("Meridians"), lines), "optMer");
  optSquare_ = Named(new QRadioButton(QStringLiteral("Fields"), lines), "optSquare");
  optFieldSquare_ = Named(new QRadioButton(QStringLiteral("Fields and squares"), lines), "optFieldSquare");
  optNone_ = Named(new QRadioButton(QStringLiteral("None"), lines), "optNone");
  lines_ = new QButtonGroup(this);
  for (QRadioButton* o : {optMer_, optSquare_, optFieldSquare_, optNone_}) {
    lines_->addButton(o);
    ll->addWidget(o);
  }
  right->addWidget(lines);

  // A check box, then its sentence with the step box in the sentence's gap.
  auto stepRow = [&](QCheckBox*& box, const char* boxName, const char* labelName, const char* caption,
                     QLineEdit*& step, const char* stepName) {
    auto* row = new QHBoxLayout;
    box = Named(new QCheckBox(panel), boxName);
    row->addWidget(box, 0, Qt::AlignTop);
    const auto [before, after] = SplitAtGap(caption);
    auto* sentence = new QHBoxLayout;
    sentence->setSpacing(4);
    sentence->addWidget(Label(labelName, before, panel));
    step = Named(new QLineEdit(panel), stepName);
    step->setFixedWidth(36);
    sentence->addWidget(step);
    auto* tail = Label((std::string(labelName) + "Tail").c_str(), after, panel);
    tail->setWordWrap(true);
    sentence->addWidget(tail, 1);
    row->addLayout(sentence, 1);
    right->addLayout(row);
  };
  stepRow(chkHead_, "chkHead", "Label4", kHeadCaption, txtHeadDeg_, "txtHeadDeg");
  stepRow(chkDegs_, "chkDegs", "Label5", kDegsCaption, txtDegs_, "txtDegs");

  auto checkRow = [&](QCheckBox*& box, const char* boxName, const char* labelName, const char* caption) {
    auto* row = new QHBoxLayout;
    box = Named(new QCheckBox(panel), boxName);
    row->addWidget(box, 0, Qt::AlignTop);
    auto* label = Label(labelName, QString::fromLatin1(caption), panel);
    label->setWordWrap(true);
    label->setMinimumWidth(260);
    row->addWidget(label, 1);
    right->addLayout(row);
  };
  checkRow(chkFiltr_, "chkFiltr", "Label6", "Write field letters if fields is enabled ? (AAxxxx)");
  checkRow(chkSQfig_, "chkSQfig", "Label7", "If fields and squares is enabled do you want square figures? (xx99xx)");
  right->addStretch();

  auto* buttons = new QHBoxLayout;
  CMDdONE_ = Named(new QPushButton(QStringLiteral("Save"), this), "CMDdONE");
  cmdCancel_ = Named(new QPushButton(QStringLiteral("Cancel"), panel), "cmdCancel");
  // Enter belongs to the text boxes' steps, never to a button.
  for (QPushButton* b : {CMDdONE_, cmdCancel_}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  buttons->addStretch();
  buttons->addWidget(CMDdONE_);
  buttons->addWidget(cmdCancel_);
  right->addLayout(buttons);
  grid->addLayout(right, 0, 1);
  return panel;
}

QWidget* frmTabopt::BuildColourPanel() {
  auto* panel = Named(new QWidget(this), "picCol");
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setVerticalSpacing(6);
  grid->addWidget(Label("lblColour", QStringLiteral("Colour"), panel), 0, 1);
  QLineEdit** fontBoxes[] = {&txtfontfield_, &txtfontsquare_, &txtfontpfx_, &txtfontcty_};
  int font = 0;
  for (int i = 0; i < kSwatchCount; ++i) {
    const SwatchRow& r = kRows[i];
    const int row = i + 1;
    if (r.check) {
      auto* box = Named(new QCheckBox(QString::fromLatin1(r.caption), panel), r.check);
      grid->addWidget(box, row, 0);
      QCheckBox** slot = nullptr;
      const std::string name = r.check;
      if (name == "chkBorders") slot = &chkBorders_;
      else if (name == "chkStates") slot = &chkStates_;
      else if (name == "chkIslands") slot = &chkIslands_;
      else if (name == "chkLakes") slot = &chkLakes_;
      else slot = &chkRivers_;
      *slot = box;
    } else {
      grid->addWidget(new QLabel(QString::fromLatin1(r.caption), panel), row, 0);
    }
    swatches_[i] = Named(new ColourSwatch(panel), r.swatch);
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

void frmTabopt::SetLineEdits(const DialogControls& c) {
  SetText(txtLatdec_, c.txtLatdec);
  SetText(txtLondec_, c.txtLondec);
  SetText(txtLoc_, c.txtLoc);
}

void frmTabopt::LoadSettingsDialog() {
  const DialogControls c = LoadControls(rec_);
  SetText(txtfontfield_, c.txtfontfield);
  SetText(txtfontsquare_, c.txtfontsquare);
  SetText(txtfontpfx_, c.txtfontpfx);
  SetText(txtfontcty_, c.txtfontcty);
  SetCheck(chkBorders_, c.chkBorders);
  SetCheck(chkStates_, c.chkStates);
  SetCheck(chkIslands_, c.chkIslands);
  SetCheck(chkLakes_, c.chkLakes);
  SetCheck(chkRivers_, c.chkRivers);
  HScroll1_->setValue(c.HScroll1);
  Option1_->setChecked(c.Option1);
  Option2_->setChecked(c.Option2);
  DatabaseChanged();
  for (int i = 0; i < kSwatchCount; ++i) swatches_[i]->SetColour(c.swatches[i]);
  SetLineEdits(c);
  SetCheck(chkHead_, c.chkHead);
  SetCheck(chkDegs_, c.chkDegs);
  SetCheck(chkFiltr_, c.chkFiltr);
  SetCheck(chkSQfig_, c.chkSQfig);
  SetText(txtHeadDeg_, c.txtHeadDeg);
  SetText(txtDegs_, c.txtDegs);
  // The record may select none of the four "Lines" options.
  lines_->setExclusive(false);
  optMer_->setChecked(c.optMer);
  optSquare_->setChecked(c.optSquare);
  optFieldSquare_->setChecked(c.optFieldSquare);
  optNone_->setChecked(c.optNone);
  lines_->setExclusive(true);
  hsbZoom_->setValue(c.hsbZoom);
  optkm_->setChecked(c.optkm);
  optmi_->setChecked(c.optmi);
  lblZoom_->setText(QString::fromStdString(c.lblZoom));
  lbllimit_->setText(QString::fromStdString(c.lbllimit));
  SetText(txtviewportsize_, c.txtviewportsize);
}

DialogControls frmTabopt::Controls() const {
  DialogControls c;
  c.txtLatdec = Text(txtLatdec_);
  c.txtLondec = Text(txtLondec_);
  c.txtLoc = Text(txtLoc_);
  c.optkm = optkm_->isChecked();
  c.optmi = optmi_->isChecked();
  c.hsbZoom = hsbZoom_->value();
  c.lblZoom = lblZoom_->text().toStdString();
  c.lbllimit = lbllimit_->text().toStdString();
  c.Option1 = Option1_->isChecked();
  c.Option2 = Option2_->isChecked();
  c.HScroll1 = HScroll1_->value();
  c.txtviewportsize = Text(txtviewportsize_);
  c.optMer = optMer_->isChecked();
  c.optSquare = optSquare_->isChecked();
  c.optFieldSquare = optFieldSquare_->isChecked();
  c.optNone = optNone_->isChecked();
  c.chkHead = FromQt(chkHead_->checkState());
  c.chkDegs = FromQt(chkDegs_->checkState());
  c.chkFiltr = FromQt(chkFiltr_->checkState());
  c.chkSQfig = FromQt(chkSQfig_->checkState());
  c.txtHeadDeg = Text(txtHeadDeg_);
  c.txtDegs = Text(txtDegs_);
  c.chkBorders = FromQt(chkBorders_->checkState());
  c.chkStates = FromQt(chkStates_->checkState());
  c.chkIslands = FromQt(chkIslands_->checkState());
  c.chkLakes = FromQt(chkLakes_->checkState());
  c.chkRivers = FromQt(chkRivers_->checkState());
  c.txtfontfield = Text(txtfontfield_);
  c.txtfontsquare = Text(txtfontsquare_);
  c.txtfontpfx = Text(txtfontpfx_);
  c.txtfontcty = Text(txtfontcty_);
  for (int i = 0; i < kSwatchCount; ++i) c.swatches[i] = SwatchColour(rec_, static_cast<Swatch>(i));
  return c;
}

bool frmTabopt::BeamHeadingBoxTicked() const { return chkHead_->checkState() == Qt::Checked; }

void frmTabopt::UpdateRangeLabel() {
  lblZoom_->setText(QString::fromStdString(RangeLabel(hsbZoom_->value(), optkm_->isChecked())));
}

void frmTabopt::UnitsClicked() {
  UpdateRangeLabel();
  lbllimit_->setText(QString::fromStdString(RimLabel(optkm_->isChecked())));
}

void frmTabopt::DatabaseChanged() {
  const bool on = BordersIslandsEnabled(Option1_->isChecked());
  chkBorders_->setEnabled(on);
  chkIslands_->setEnabled(on);
}

void frmTabopt::ChooseColour(Swatch s) {
  int32_t& colour = SwatchColour(rec_, s);
  const QColor initial = QColor::fromRgb(BgrToArgb(colour));
  const QColor chosen = chooser_ ? chooser_(initial) : QColorDialog::getColor(initial, this);
  if (chosen.isValid()) colour = ArgbToBgr(chosen.rgb());
  swatches_[static_cast<int>(s)]->SetColour(colour);
}

void frmTabopt::FinishEditing(QLineEdit* box) {
  if (box == txtfontpfx_ || box == txtfontcty_) {
    SetText(box, ClampFontSize(Text(box)));
  } else if (box == txtviewportsize_) {
    SetText(box, CheckMapWindowSize(Text(box)));
  } else if (box == txtLatdec_ || box == txtLondec_ || box == txtLoc_) {
    DialogControls c = Controls();
    const bool ok = box == txtLatdec_ ? LatitudeStep(c) : box == txtLondec_ ? LongitudeStep(c) : LocatorStep(c);
    if (ok) SetLineEdits(c);
  }
}

bool frmTabopt::eventFilter(QObject* watched, QEvent* event) {
  auto* box = qobject_cast<QLineEdit*>(watched);
  if (!box) return QDialog::eventFilter(watched, event);
  const bool position = box == txtLatdec_ || box == txtLondec_ || box == txtLoc_;
  if (event->type() == QEvent::KeyPress) {
    if (position) host_.PositionTyped();
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      FinishEditing(box);
      return true;  // swallowed: Enter never closes the dialog
    }
  } else if (event->type() == QEvent::FocusOut) {
    FinishEditing(box);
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
  FinishEditing(txtLoc_);
}

void frmTabopt::reject() { Cancel(); }

}  // namespace vornel
