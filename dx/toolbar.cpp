#include "dx/toolbar.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSizeGrip>
#include <QWindow>

#include "dx/ansi_text.h"
#include "dx/dx_target.h"
#include "dx/type_ahead.h"
#include "geo/locator.h"
#include "io/files.h"
#include "settings/units.h"

namespace vornel {

namespace {

constexpr int kImageSize = 13;

// A white square with a small dark bar across its middle.
QImage CloseImage() {
  QImage img(kImageSize, kImageSize, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.fillRect(QRect(3, 6, 7, 2), QColor(64, 64, 64));
  return img;
}

// The typed character of a key press as the type-ahead takes it; 0 for
// keys that are no character (arrows, Tab, Delete, shortcuts).
char32_t KeyCode(const QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Backspace:
      return kKeyBackspace;
    case Qt::Key_Escape:
      return kKeyEscape;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return kKeyEnter;
    default:
      break;
  }
  const std::u32string text = e->text().toStdU32String();
  if (text.empty() || text[0] < 0x20 || text[0] == 0x7F) return 0;
  return text[0];
}

QFont SmallFont(const QWidget* w) {
  QFont f = w->font();
  f.setPixelSize(8);
  return f;
}

}  // namespace

int TwipsToPixelsX(const QWidget* w, int twips) { return TwipsToPixels(twips, w->logicalDpiX()); }
int TwipsToPixelsY(const QWidget* w, int twips) { return TwipsToPixels(twips, w->logicalDpiY()); }

// ----------------------------------------------------------------- ClosePicture

ClosePicture::ClosePicture(QWidget* parent) : QWidget(parent), image_(CloseImage()) {
  setFixedSize(sizeHint());
  setCursor(Qt::ArrowCursor);
}

// The image and a one-pixel border around it.
QSize ClosePicture::sizeHint() const { return image_.size() + QSize(2, 2); }

void ClosePicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  QImage img = image_;
  if (inverted_) img.invertPixels();
  p.drawImage(1, 1, img);
}

void ClosePicture::SetInverted(bool on) {
  if (inverted_ == on) return;
  inverted_ = on;
  repaint();
}

void ClosePicture::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  buttonDown_ = true;
  SetInverted(true);
}

void ClosePicture::mouseMoveEvent(QMouseEvent* e) {
  // The press grabs the mouse, so moves go on arriving outside the picture.
  if (!buttonDown_) return;
  const QPoint p = e->position().toPoint();
  const bool outside = p.x() < 0 || p.x() > width() || p.y() < 0 || p.y() > height();
  SetInverted(!outside);
}

void ClosePicture::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !buttonDown_) return;
  buttonDown_ = false;
  const bool over = inverted_;
  SetInverted(false);
  if (over) emit clicked();
  emit released();
}

// ----------------------------------------------------------------- CaptionStrip

void CaptionStrip::mousePressEvent(QMouseEvent* e) {
  QWindow* handle = window()->windowHandle();
  if (handle && handle->startSystemMove()) {
    manualMove_ = false;
    emit dragged();
    return;
  }
  manualMove_ = true;
  grabOffset_ = e->globalPosition().toPoint() - window()->pos();
}

void CaptionStrip::mouseMoveEvent(QMouseEvent* e) {
  if (manualMove_) window()->move(e->globalPosition().toPoint() - grabOffset_);
}

void CaptionStrip::mouseReleaseEvent(QMouseEvent*) {
  if (!manualMove_) return;
  manualMove_ = false;
  emit dragged();
}

// ----------------------------------------------------------------- PrefixCombo

PrefixCombo::PrefixCombo(Toolbar& toolbar, QWidget* parent) : QComboBox(parent), toolbar_(toolbar) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  // The type-ahead does the completing; the list keeps file order.
  setCompleter(nullptr);
  setDuplicatesEnabled(true);
}

void PrefixCombo::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
    toolbar_.typedPrefix_.clear();
    QComboBox::keyPressEvent(e);
    return;
  }
  const char32_t key = KeyCode(e);
  if (key == 0) {
    QComboBox::keyPressEvent(e);
    return;
  }
  const int before = currentIndex();
  const TypeAheadStep step = TypeAhead(toolbar_.entriesUtf8_, {toolbar_.typedPrefix_, before}, key);
  toolbar_.host_.ShowStatus("");
  if (step.Swallow) e->accept();
  else QComboBox::keyPressEvent(e);
  toolbar_.typedPrefix_ = step.Typed;
  // A search shows the entry found in the text field, but chooses nothing.
  if (step.Selected >= 0 && (step.Selected != before || !step.Typed.empty())) {
    setCurrentIndex(step.Selected);
    setEditText(itemText(step.Selected));
  }
  if (!step.Status.empty()) toolbar_.host_.ShowStatus(step.Status);
  if (step.Choose) toolbar_.ShowPrefix(step.Selected);
}

void PrefixCombo::focusOutEvent(QFocusEvent* e) {
  toolbar_.typedPrefix_.clear();
  QComboBox::focusOutEvent(e);
}

// ----------------------------------------------------------------- LocatorEdit

LocatorEdit::LocatorEdit(Toolbar& toolbar, QWidget* parent) : QLineEdit(parent), toolbar_(toolbar) {}

void LocatorEdit::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    e->accept();
    toolbar_.LocatorEntry();
    return;
  }
  QLineEdit::keyPressEvent(e);
}

void LocatorEdit::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  // A text that was entered already is not entered again.
  if (isModified()) toolbar_.LocatorEntry();
}

// ----------------------------------------------------------------- Toolbar

Toolbar::Toolbar(QWidget* mainWindow, DxHost& host, const std::string& folder, const std::string& indexFolder)
    : QWidget(mainWindow, Qt::Tool | Qt::FramelessWindowHint), host_(host) {
  setObjectName("Toolbar");
  const QPalette base = palette();
  // The window's background is the workspace colour; the frame and its
  // controls keep the ordinary window colours.
  QPalette windowPal = base;
  windowPal.setColor(QPalette::Window, base.color(QPalette::Dark));
  setPalette(windowPal);
  setAutoFillBackground(true);

  Picture1 = new ClosePicture(this);
  Picture1->setObjectName("Picture1");
  Picture1->move(-1, -1);

  Label1 = new CaptionStrip(QStringLiteral("DX position"), this);
  Label1->setObjectName("Label1");
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setFrameStyle(QFrame::Box | QFrame::Plain);
  Label1->setLineWidth(1);
  QFont captionFont(QStringLiteral("Arial"), 8);
  captionFont.setBold(false);
  Label1->setFont(captionFont);
  QPalette captionPal = base;
  captionPal.setColor(QPalette::Window, base.color(QPalette::Highlight));
  captionPal.setColor(QPalette::WindowText, base.color(QPalette::HighlightedText));
  Label1->setPalette(captionPal);
  Label1->setAutoFillBackground(true);
  Label1->setGeometry(Picture1->x() + Picture1->width() - 1, -1, 1, Picture1->height());

  fraDxpos = new QFrame(this);
  fraDxpos->setObjectName("fraDxpos");
  fraDxpos->setFrameStyle(QFrame::Panel | QFrame::Raised);
  QPalette framePal = base;
  framePal.setColor(QPalette::Window, base.color(QPalette::Window));  // set explicitly: not inherited
  fraDxpos->setPalette(framePal);
  fraDxpos->setAutoFillBackground(true);
  // Room below "Keep line" for "Long path".
  fraDxpos->setGeometry(0, Label1->height(), TwipsToPixelsX(this, 2115), TwipsToPixelsY(this, 1575 + 300));

  auto place = [this](QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(TwipsToPixelsX(this, left), TwipsToPixelsY(this, top), TwipsToPixelsX(this, width),
                   TwipsToPixelsY(this, height));
  };
  Label3 = new QLabel(QStringLiteral("Locator"), fraDxpos);
  Label3->setFont(SmallFont(this));
  Label3->adjustSize();
  Label3->move(TwipsToPixelsX(this, 120), TwipsToPixelsY(this, 240));
  txtLoc = new LocatorEdit(*this, fraDxpos);
  txtLoc->setObjectName("txtLoc");
  place(txtLoc, 600, 240, 1335, 285);
  Label2 = new QLabel(QStringLiteral("Pfx"), fraDxpos);
  Label2->setFont(SmallFont(this));
  Label2->adjustSize();
  Label2->move(TwipsToPixelsX(this, 120), TwipsToPixelsY(this, 600));
  cbopfx = new PrefixCombo(*this, fraDxpos);
  cbopfx->setObjectName("cbopfx");
  place(cbopfx, 360, 600, 1575, 315);
  cmdKeepline = new QPushButton(QStringLiteral("Keep line"), fraDxpos);
  cmdKeepline->setObjectName("cmdKeepline");
  place(cmdKeepline, 480, 1080, 1095, 315);
  chkLongPath = new QCheckBox(QStringLiteral("Long path"), fraDxpos);
  chkLongPath->setObjectName("chkLongPath");
  chkLongPath->setFont(SmallFont(this));
  place(chkLongPath, 480, 1440, 1455, 285);

  // The frame and a border of 4 pixels all round below the caption strip.
  resize(fraDxpos->width() + 8, Picture1->height() + fraDxpos->height() + 8);
  minimumSize_ = size();
  setMinimumSize(minimumSize_);
  grip_ = new QSizeGrip(this);
  move(TwipsToPixelsX(this, 4500), TwipsToPixelsY(this, 1230));

  if (const Status loaded = db_.LoadPrefixDatabase(folder, indexFolder.empty() ? folder : indexFolder); !loaded)
    loadProblem_ = loaded.message.empty() ? "the prefix list could not be read" : loaded.message;
  entriesUtf8_.reserve(db_.Prefixes().size());
  for (const std::string& p : db_.Prefixes()) {
    entriesUtf8_.push_back(AnsiToUtf8(p));
    cbopfx->addItem(QString::fromStdString(entriesUtf8_.back()));
  }
  cbopfx->setCurrentIndex(-1);
  if (const std::string cty = FindFileInFolder(folder, kCountryFileName); !cty.empty()) {
    if (const Status read = countries_.Read(cty); !read) countryProblem_ = read.message;
  }

  connect(cbopfx, &QComboBox::activated, this, &Toolbar::PrefixChoice);
  connect(cbopfx->lineEdit(), &QLineEdit::textEdited, this, [this] { host_.ShowStatus(""); });
  connect(cmdKeepline, &QPushButton::clicked, this, [this] { host_.KeepLine(); });
  connect(chkLongPath, &QCheckBox::toggled, this, [this](bool on) { host_.SetLongPath(on); });
  connect(Picture1, &ClosePicture::clicked, this, &Toolbar::CloseClicked);
  connect(Picture1, &ClosePicture::released, this, [this] { host_.RefreshMain(); });
  connect(Label1, &CaptionStrip::dragged, this, [this] { host_.RefreshMain(); });
}

Toolbar::~Toolbar() = default;

void Toolbar::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The caption strip reaches the right edge, its border just outside it.
  Label1->resize(width() - Label1->x() + 1, Label1->height());
  const QSize g = grip_->sizeHint();
  grip_->setGeometry(width() - g.width(), height() - g.height(), g.width(), g.height());
}

void Toolbar::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  cbopfx->setFocus();
}

void Toolbar::ClearEntries() {
  cbopfx->setCurrentIndex(-1);
  cbopfx->setEditText(QString());
  txtLoc->clear();
  typedPrefix_.clear();
}

void Toolbar::PrefixChoice(int index) {
  typedPrefix_.clear();
  if (index < 0) return;
  ShowPrefix(index);
}

void Toolbar::ShowPrefix(int index) {
  typedPrefix_.clear();
  if (index < 0 || host_.Busy()) return;
  const Expected<PrefixRecord> found = db_.Lookup(index);
  if (!found) {
    host_.ShowStatus(found.message());
    return;
  }
  const PrefixRecord& rec = *found;
  host_.DrawDxPath(rec.PrefixLat, rec.PrefixLon);
  const DxInfo info = ShowDxInfo(host_.Home(), rec);
  host_.ShowStatus(info.Readout + "\n" + LongPathText(host_.Home(), rec.PrefixLat, rec.PrefixLon));
  txtLoc->setText(QString::fromStdString(info.Locator));
}

void Toolbar::LocatorEntry() {
  txtLoc->setModified(false);
  cbopfx->setCurrentIndex(-1);
  cbopfx->setEditText(QString());
  host_.ShowStatus("");
  const QString text = txtLoc->text();
  const bool locator = text.toStdU32String().size() == 6 && LocatorCentre(text.toStdString());
  if (!locator && !countries_.Countries().empty() && LooksLikeCall(text.toStdString())) {
    CallEntry(text);
    return;
  }
  if (text.toStdU32String().size() != 6) return;
  std::string loc = text.toUpper().toStdString();
  if (loc == host_.HomeLocator()) {
    txtLoc->clear();
    return;
  }
  if (host_.Busy()) return;
  host_.OpenWholeGlobe();
  const std::optional<GeoPoint> centre = LocatorCentre(loc);
  if (!centre) {
    txtLoc->clear();
    return;
  }
  const double lat = centre->lat, lon = centre->lon;
  host_.DrawDxPath(lat, lon);
  txtLoc->setText(QString::fromStdString(LatLonToLocator(lat, lon)));
  host_.ShowStatus(DxPositionReadout(host_.Home(), lat, lon) + "\n" + LongPathText(host_.Home(), lat, lon));
}

void Toolbar::CallEntry(const QString& text) {
  if (host_.Busy()) return;
  const Expected<DxTarget> target = ResolveDxTarget(text.toStdString(), nullptr, &countries_);
  if (!target) {
    // The text stays as typed; the status box says why it names no place.
    host_.ShowStatus(target.message());
    return;
  }
  host_.OpenWholeGlobe();
  host_.DrawDxPath(target->Lat, target->Lon);
  txtLoc->setText(QString::fromStdString(target->Call.Call));
  host_.ShowStatus(DxTargetReadout(host_.Home(), *target));
}

void Toolbar::CloseClicked() {
  host_.ToolbarClosing();
  host_.ShowStatus("");
  hide();
}

}  // namespace vornel
