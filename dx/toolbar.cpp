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
  if (step.swallow) e->accept();
  else QComboBox::keyPressEvent(e);
  toolbar_.typedPrefix_ = step.typed;
  // A search shows the entry found in the text field, but chooses nothing.
  if (step.selected >= 0 && (step.selected != before || !step.typed.empty())) {
    setCurrentIndex(step.selected);
    setEditText(itemText(step.selected));
  }
  if (!step.status.empty()) toolbar_.host_.ShowStatus(step.status);
  if (step.choose) toolbar_.ShowPrefix(step.selected);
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

  closePicture_ = new ClosePicture(this);
  closePicture_->setObjectName("Picture1");
  closePicture_->move(-1, -1);

  captionStrip_ = new CaptionStrip(QStringLiteral("DX position"), this);
  captionStrip_->setObjectName("Label1");
  captionStrip_->setAlignment(Qt::AlignCenter);
  captionStrip_->setFrameStyle(QFrame::Box | QFrame::Plain);
  captionStrip_->setLineWidth(1);
  QFont captionFont(QStringLiteral("Arial"), 8);
  captionFont.setBold(false);
  captionStrip_->setFont(captionFont);
  QPalette captionPal = base;
  captionPal.setColor(QPalette::Window, base.color(QPalette::Highlight));
  captionPal.setColor(QPalette::WindowText, base.color(QPalette::HighlightedText));
  captionStrip_->setPalette(captionPal);
  captionStrip_->setAutoFillBackground(true);
  captionStrip_->setGeometry(closePicture_->x() + closePicture_->width() - 1, -1, 1, closePicture_->height());

  frame_ = new QFrame(this);
  frame_->setObjectName("fraDxpos");
  frame_->setFrameStyle(QFrame::Panel | QFrame::Raised);
  QPalette framePal = base;
  framePal.setColor(QPalette::Window, base.color(QPalette::Window));  // set explicitly: not inherited
  frame_->setPalette(framePal);
  frame_->setAutoFillBackground(true);
  // Room below "Keep line" for "Long path".
  frame_->setGeometry(0, captionStrip_->height(), TwipsToPixelsX(this, 2115), TwipsToPixelsY(this, 1575 + 300));

  auto place = [this](QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(TwipsToPixelsX(this, left), TwipsToPixelsY(this, top), TwipsToPixelsX(this, width),
                   TwipsToPixelsY(this, height));
  };
  locatorLabel_ = new QLabel(QStringLiteral("Locator"), frame_);
  locatorLabel_->setObjectName("Label3");
  locatorLabel_->setFont(SmallFont(this));
  locatorLabel_->adjustSize();
  locatorLabel_->move(TwipsToPixelsX(this, 120), TwipsToPixelsY(this, 240));
  locatorBox_ = new LocatorEdit(*this, frame_);
  locatorBox_->setObjectName("txtLoc");
  place(locatorBox_, 600, 240, 1335, 285);
  prefixLabel_ = new QLabel(QStringLiteral("Pfx"), frame_);
  prefixLabel_->setObjectName("Label2");
  prefixLabel_->setFont(SmallFont(this));
  prefixLabel_->adjustSize();
  prefixLabel_->move(TwipsToPixelsX(this, 120), TwipsToPixelsY(this, 600));
  prefixBox_ = new PrefixCombo(*this, frame_);
  prefixBox_->setObjectName("cbopfx");
  place(prefixBox_, 360, 600, 1575, 315);
  keepLineButton_ = new QPushButton(QStringLiteral("Keep line"), frame_);
  keepLineButton_->setObjectName("cmdKeepline");
  place(keepLineButton_, 480, 1080, 1095, 315);
  longPathBox_ = new QCheckBox(QStringLiteral("Long path"), frame_);
  longPathBox_->setObjectName("chkLongPath");
  longPathBox_->setFont(SmallFont(this));
  place(longPathBox_, 480, 1440, 1455, 285);

  // The frame and a border of 4 pixels all round below the caption strip.
  resize(frame_->width() + 8, closePicture_->height() + frame_->height() + 8);
  minimumSize_ = size();
  setMinimumSize(minimumSize_);
  grip_ = new QSizeGrip(this);
  move(TwipsToPixelsX(this, 4500), TwipsToPixelsY(this, 1230));

  if (const Status loaded = db_.LoadPrefixDatabase(folder, indexFolder.empty() ? folder : indexFolder); !loaded)
    loadProblem_ = loaded.message.empty() ? "the prefix list could not be read" : loaded.message;
  entriesUtf8_.reserve(db_.Prefixes().size());
  for (const std::string& p : db_.Prefixes()) {
    entriesUtf8_.push_back(AnsiToUtf8(p));
    prefixBox_->addItem(QString::fromStdString(entriesUtf8_.back()));
  }
  prefixBox_->setCurrentIndex(-1);
  if (const std::string cty = FindFileInFolder(folder, kCountryFileName); !cty.empty()) {
    if (const Status read = countries_.Read(cty); !read) countryProblem_ = read.message;
  }

  connect(prefixBox_, &QComboBox::activated, this, &Toolbar::PrefixChoice);
  connect(prefixBox_->lineEdit(), &QLineEdit::textEdited, this, [this] { host_.ShowStatus(""); });
  connect(keepLineButton_, &QPushButton::clicked, this, [this] { host_.KeepLine(); });
  connect(longPathBox_, &QCheckBox::toggled, this, [this](bool on) { host_.SetLongPath(on); });
  connect(closePicture_, &ClosePicture::clicked, this, &Toolbar::CloseClicked);
  connect(closePicture_, &ClosePicture::released, this, [this] { host_.RefreshMain(); });
  connect(captionStrip_, &CaptionStrip::dragged, this, [this] { host_.RefreshMain(); });
}

Toolbar::~Toolbar() = default;

void Toolbar::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The caption strip reaches the right edge, its border just outside it.
  captionStrip_->resize(width() - captionStrip_->x() + 1, captionStrip_->height());
  const QSize g = grip_->sizeHint();
  grip_->setGeometry(width() - g.width(), height() - g.height(), g.width(), g.height());
}

void Toolbar::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  prefixBox_->setFocus();
}

void Toolbar::ClearEntries() {
  prefixBox_->setCurrentIndex(-1);
  prefixBox_->setEditText(QString());
  locatorBox_->clear();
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
  host_.ShowStatus(info.readout + "\n" + LongPathText(host_.Home(), rec.PrefixLat, rec.PrefixLon));
  locatorBox_->setText(QString::fromStdString(info.locator));
}

void Toolbar::LocatorEntry() {
  locatorBox_->setModified(false);
  prefixBox_->setCurrentIndex(-1);
  prefixBox_->setEditText(QString());
  host_.ShowStatus("");
  const QString text = locatorBox_->text();
  const bool locator = text.toStdU32String().size() == 6 && LocatorCentre(text.toStdString());
  if (!locator && !countries_.Countries().empty() && LooksLikeCall(text.toStdString())) {
    CallEntry(text);
    return;
  }
  if (text.toStdU32String().size() != 6) return;
  std::string loc = text.toUpper().toStdString();
  if (loc == host_.HomeLocator()) {
    locatorBox_->clear();
    return;
  }
  if (host_.Busy()) return;
  host_.OpenWholeGlobe();
  const std::optional<GeoPoint> centre = LocatorCentre(loc);
  if (!centre) {
    locatorBox_->clear();
    return;
  }
  const double lat = centre->lat, lon = centre->lon;
  host_.DrawDxPath(lat, lon);
  locatorBox_->setText(QString::fromStdString(LatLonToLocator(lat, lon)));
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
  host_.DrawDxPath(target->lat, target->lon);
  locatorBox_->setText(QString::fromStdString(target->call.call));
  host_.ShowStatus(DxTargetReadout(host_.Home(), *target));
}

void Toolbar::CloseClicked() {
  host_.ToolbarClosing();
  host_.ShowStatus("");
  hide();
}

}  // namespace vornel
