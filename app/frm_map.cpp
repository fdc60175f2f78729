#include "app/frm_map.h"

#include <QAction>
#include <QColorDialog>
#include <QFileDialog>
#include <QActionEvent>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPen>
#include <QMessageBox>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <utility>

#include "app/frm_about.h"
#include "app/map_widgets.h"
#include "io/file_ops.h"
#include "document/companion.h"
#include "dx/prefix_db.h"
#include "dx/heading_list.h"
#include "dx/toolbar.h"
#include "geo/sun.h"
#include "render/map_painter.h"
#include "render/qt_night.h"
#include "rotator/beam_line.h"
#include "rotator/rotator_control.h"
#include "settings/frm_tabopt.h"
#include "settings/settings_host.h"
#include "settings/units.h"

namespace vornel {

namespace {
constexpr const char* kTitle = "VRN";
constexpr const char* kHelpFile = "vrnwin.hlp";
constexpr int kStatusBoxTwips = 225;
// A screen frame at 60 Hz: a run's status text changes at most this often.
constexpr int kStatusFrameMs = 16;
// A restored window must be at least this large and show at least this
// much of itself on some screen.
constexpr int kMinWindowPx = 120;
constexpr int kMinVisiblePx = 60;
}  // namespace

class frmMap::MenuBarBatch {
 public:
  explicit MenuBarBatch(frmMap& w) : w_(w) { ++w_.menuBatch_; }
  ~MenuBarBatch() {
    if (--w_.menuBatch_ > 0 || !w_.menuChanged_) return;
    // The bar lays out every item from its action as it is now.
    QActionEvent changed(QEvent::ActionChanged, std::exchange(w_.menuChanged_, nullptr));
    QCoreApplication::sendEvent(w_.menuBar(), &changed);
  }
  MenuBarBatch(const MenuBarBatch&) = delete;
  MenuBarBatch& operator=(const MenuBarBatch&) = delete;

 private:
  frmMap& w_;
};

// ---- the window's side of a drawing run ----

class frmMap::RunView : public RunObserver {
 public:
  explicit RunView(frmMap& w) : w_(w) {}
  ~RunView() override { ShowStatus(); }
  // The box takes the latest text once a screen frame: one replaced before
  // then would never be seen, so it is neither laid out nor painted.
  void SetStatus(const std::string& utf8) override {
    status_ = utf8;
    statusPending_ = true;
  }
  void ProcessEvents() override {
    if (!sinceStatus_.isValid() || sinceStatus_.elapsed() >= kStatusFrameMs) {
      ShowStatus();
      sinceStatus_.start();
    }
    // The run draws straight into the picture's image; show the progress
    // now and then, not at every checkpoint.
    if (!sinceRepaint_.isValid() || sinceRepaint_.elapsed() >= w_.options_.progressMs) {
      w_.ShowProgress();
      sinceRepaint_.start();
    }
    QCoreApplication::processEvents();
  }
  void RunStarting() override {
    const MenuBarBatch batch(w_);
    w_.ApplyCommandEvent(CmdEvent::RunStarts);
    if (w_.toolbar_) w_.toolbar_->ClearEntries();
  }
  void RunStarted() override {
    ShowStatus();
    {
      // The caption reaches the bar before the paint below; held to the
      // end of this call, it came at the first event pass, which painted
      // the bar again.
      const MenuBarBatch batch(w_);
      w_.SetStartCaption(true);
    }
    w_.ShowProgress();  // the picture has its new size
    w_.LayoutStep();
    // The new caption, the switched-off commands and the wiped picture
    // reach the screen now, while the drawing thread has nothing to draw
    // yet: the first event pass would make it wait for the drawing thread
    // and keep it idle while the window paints. The run's first look waits
    // its interval from here.
    QCoreApplication::sendPostedEvents();
    sinceRepaint_.start();
  }
  // While printing: the page has its title block; the eject question.
  void PageComplete() override {
    ShowStatus();
    w_.CarryOut(w_.print_.OnRunCompletion());
  }
  void RunEnded() override {
    ShowStatus();
    {
      const MenuBarBatch batch(w_);
      w_.SetStartCaption(false);
      w_.ApplyCommandEvent(CmdEvent::RunEnds);
    }
    w_.RefreshMap();
  }

 private:
  void ShowStatus() {
    if (!statusPending_) return;
    statusPending_ = false;
    w_.SetStatus(QString::fromStdString(status_));
  }

  frmMap& w_;
  QElapsedTimer sinceRepaint_, sinceStatus_;
  std::string status_;
  bool statusPending_ = false;
};

// ---- what the settings dialog changes beyond the record ----

class frmMap::SettingsView : public SettingsHost {
 public:
  explicit SettingsView(frmMap& w) : w_(w) {}
  void RangeMoved() override { w_.doc_->SetRangeChanged(true); }
  bool RangeWasMoved() const override { return w_.doc_->RangeChanged(); }
  // Typing a position means no run or line reading is going on: the
  // readout works from the start.
  void PositionTyped() override { w_.doc_->RequestStop(); }
  void SetHome(float latRad, float lonRad) override { w_.doc_->SetHome(latRad, lonRad); }
  void SwitchOffMapCommands() override { w_.ApplyCommandEvent(CmdEvent::SettingsSavedRangeChanged); }

 private:
  frmMap& w_;
};

// ---- what the DX toolbar asks of the map ----

class frmMap::DxView : public DxHost {
 public:
  explicit DxView(frmMap& w) : w_(w) {}
  DxHome Home() const override { return w_.doc_->Home(); }
  std::string HomeLocator() const override { return w_.doc_->PictureSettings().Locator(); }
  bool Busy() const override { return w_.doc_->Busy(); }
  void DrawDxPath(double lat, double lon) override {
    w_.doc_->DrawDxPath(lat, lon);
    w_.RefreshMap();
    w_.rotator_->SetDxTarget(GeoPoint{lat, lon});
  }
  void OpenWholeGlobe() override { w_.doc_->OpenWholeGlobe(); }
  void ShowStatus(const std::string& text) override { w_.SetStatus(QString::fromStdString(text)); }
  void KeepLine() override {
    w_.doc_->KeepDxLine();
    w_.RefreshMap();
  }
  void SetLongPath(bool on) override {
    w_.doc_->SetDxLongPath(on);
    w_.RefreshMap();
  }
  void ToolbarClosing() override {
    w_.doc_->CloseDxPath();
    w_.RefreshMap();
    w_.rotator_->SetDxTarget(std::nullopt);
  }
  void RefreshMain() override { w_.RefreshMap(); }

 private:
  frmMap& w_;
};

// ---- construction and start-up ----

frmMap::frmMap(MapWindowOptions options, QWidget* parent) : QMainWindow(parent), options_(std::move(options)) {
  PlaceInputs places = ProcessPlaceInputs(options_.folder.toStdString());
  // Qt knows the home folder even when $HOME is not set.
  if (places.home.empty()) places.home = QDir::homePath().toStdString();
  places_ = DecidePlaces(places);
  folder_ = QString::fromStdString(places_.dataFolder);
  // Nothing is saved into an installed program's data.
  saveFolder_ = places_.installed ? QDir::homePath() : folder_;
  setObjectName("frmMap");
  BuildMenu();
  BuildView();
  Startup();
}

frmMap::~frmMap() {
  // Both refer to the document and to their hosts here.
  delete toolbar_;
  delete settingsDialog_;
}

double frmMap::LogicalDpi() const {
  const QScreen* s = screen();
  if (!s) s = QGuiApplication::primaryScreen();
  return s ? s->logicalDotsPerInch() : 96.0;
}

void frmMap::BuildMenu() {
  // The commands that do something; the rest stay unavailable until built.
  const std::vector<std::pair<Cmd, void (frmMap::*)()>> handlers{{
      {Cmd::Start, &frmMap::StartOrStopDrawing},
      {Cmd::Save, &frmMap::SaveBitmap},
      {Cmd::LoadBmp, &frmMap::LoadBitmap},
      {Cmd::SavePng, &frmMap::SavePicturePng},
      {Cmd::Print, &frmMap::PrintOrEject},
      {Cmd::AddPoints, &frmMap::AddPoints},
      {Cmd::AddPrefix, &frmMap::AddPrefixes},
      {Cmd::AddText, &frmMap::AddTexts},
      {Cmd::AddLines, &frmMap::AddLines},
      {Cmd::Settings, &frmMap::ShowSettings},
      {Cmd::DxPos, &frmMap::ShowDxToolbar},
      {Cmd::HeadingList, &frmMap::ShowHeadingList},
      {Cmd::FitWindow, &frmMap::FitToWindow},
      {Cmd::ActualSize, &frmMap::ShowActualSize},
      {Cmd::Exit, &frmMap::AskExit},
      {Cmd::GreyLine, &frmMap::ToggleGreyLine},
      {Cmd::ShowLog, &frmMap::ShowLog},
      {Cmd::Rotator, &frmMap::ShowRotatorSettings},
      {Cmd::TurnShort, &frmMap::TurnShortPath},
      {Cmd::TurnLong, &frmMap::TurnLongPath},
  }};
  QMenuBar* bar = menuBar();
  bar->installEventFilter(this);  // MenuBarBatch
  for (const CommandInfo& info : kCommands) {
    QAction* a = nullptr;
    if (info.cmd == Cmd::File || info.cmd == Cmd::Map) {
      QMenu*& sub = info.cmd == Cmd::File ? fileMenu_ : mapMenu_;
      sub = bar->addMenu(QString::fromUtf8(info.caption));
      sub->setObjectName(info.objectName);
      a = sub->menuAction();
      a->setObjectName(QString::fromUtf8(info.objectName) + "Action");
      commands_.SetBuilt(info.cmd);
    } else {
      QMenu* menu = info.place == MenuPlace::FileMenu ? fileMenu_ : info.place == MenuPlace::MapMenu ? mapMenu_ : nullptr;
      a = menu ? menu->addAction(QString::fromUtf8(info.caption)) : bar->addAction(QString::fromUtf8(info.caption));
      a->setObjectName(info.objectName);
      for (const auto& [cmd, slot] : handlers) {
        if (cmd != info.cmd) continue;
        connect(a, &QAction::triggered, this, slot);
        commands_.SetBuilt(cmd);
      }
    }
    actions_[static_cast<int>(info.cmd)] = a;
  }
  CommandAction(Cmd::GreyLine)->setCheckable(true);
  // As image viewers switch them.
  auto* views = new QActionGroup(this);
  for (auto [cmd, key] : {std::pair{Cmd::FitWindow, Qt::CTRL | Qt::Key_0}, std::pair{Cmd::ActualSize, Qt::CTRL | Qt::Key_1}}) {
    QAction* a = CommandAction(cmd);
    a->setCheckable(true);
    a->setShortcut(QKeySequence(key));
    views->addAction(a);
  }
  CommandAction(Cmd::ActualSize)->setChecked(true);
}

void frmMap::BuildView() {
  auto* client = new QWidget(this);
  client->setObjectName("client");
  setCentralWidget(client);
  client->installEventFilter(this);

  picMap_ = new MapView(client);
  picMap_->setObjectName("picMap");
  picMapChild_ = new MapChild(picMap_);
  picMapChild_->setObjectName("picMapChild");
  picMapChild_->setFocusProxy(picMap_);
  connect(picMapChild_, &MapChild::pressed, this, &frmMap::ReadOutAt);
  connect(picMapChild_, &MapChild::ctrlPressed, this, &frmMap::TurnToPosition);
  connect(picMap_, &MapView::escapePressed, this, [this] { doc_->RequestStop(); });
  connect(picMap_, &MapView::wheelTurned, this, &frmMap::ForwardWheel);

  vScroll_ = new QScrollBar(Qt::Vertical, client);
  vScroll_->setObjectName("VScroll1");
  hScroll_ = new QScrollBar(Qt::Horizontal, client);
  hScroll_->setObjectName("HScroll1");
  // The surface moves when a change is complete, not while the thumb is dragged.
  vScroll_->setTracking(false);
  hScroll_->setTracking(false);
  connect(vScroll_, &QScrollBar::valueChanged, this,
          [this](int v) { PlaceSurface(picMapChild_->x(), SurfaceOffset(v)); });
  connect(hScroll_, &QScrollBar::valueChanged, this,
          [this](int v) { PlaceSurface(SurfaceOffset(v), picMapChild_->y()); });

  piclabel_ = new QWidget(client);
  piclabel_->setObjectName("piclabel");
  lblinfo_ = new StatusLabel(piclabel_);
  lblinfo_->setObjectName("lblinfo");
  connect(lblinfo_, &StatusLabel::clicked, this, [this] { SetStatus(QString()); });
}

void frmMap::Startup() {
  // F1 opens the help file from the program's folder, or else the manual.
  auto* help = new QAction(this);
  help->setShortcut(QKeySequence::HelpContents);
  help->setShortcutContext(Qt::WindowShortcut);
  connect(help, &QAction::triggered, this, &frmMap::ShowHelp);
  addAction(help);

  // The settings file: created with the defaults when missing, then kept
  // open. A problem leaves defaults (or what could be read) in force.
  const vornel::Status folderMade = MakeSettingsFolder(places_);
  // The picture at the screen's own pixels: sharp on a dense screen.
  doc_ = std::make_unique<MapDocument>(places_.dataFolder, places_.settingsFolder, LogicalDpi() * devicePixelRatioF());
  // The run stops now and then to show progress and handle events.
  doc_->Picture().SetBuffered(true);
  const bool firstStart = !QFileInfo::exists(QDir(SettingsFolder()).filePath(QString::fromLatin1(kSettingsFileName)));
  vornel::Status opened = doc_->OpenSettingsFile();
  if (!opened && !folderMade) opened.message = folderMade.message + "\n\n" + opened.message;
  RefreshMap();
  picMapChild_->setImage(&mapImage_);
  picMapChild_->setOverlay([this](QPainter& p) { PaintOverPicture(p); });
  // The view reads the picture's own pixels: the drawing thread rests while
  // they are read, and a picture that was resized in the meantime is taken
  // anew. The grey line's copy is the window's own.
  picMapChild_->setBeforePaint([this] {
    if (!doc_->GreyLine()) WrapPicture(doc_->Picture().DrawnPixels());
  });
  PlaceWindow();
  if (firstStart) PlaceFirstWindow();

  // The settings dialog is loaded hidden; loading fills its position boxes,
  // which counts as typing there: the readout works from the start.
  settingsView_ = std::make_unique<SettingsView>(*this);
  settingsDialog_ = new frmTabopt(doc_->Settings(), doc_->SettingsChannel(), *settingsView_, this);
  settingsDialog_->setObjectName("frmTabopt");
  settingsDialog_->SetMessageSink([this](const QString& text) { Message(text); });
  if (options_.chooseColor) settingsDialog_->SetColorChooser(options_.chooseColor);
  settingsView_->PositionTyped();

  // The rotator of "rotator.conf" beside the settings; its heading is
  // drawn over the picture, never into it.
  rotator_ = new RotatorControl(this, places_.settingsFolder, [this](const QString& text) { Message(text); });
  connect(rotator_, &RotatorControl::Changed, this, &frmMap::RotatorChanged);

  // The DX toolbar is loaded hidden; its load builds the prefix index.
  dxView_ = std::make_unique<DxView>(*this);
  toolbar_ = new Toolbar(this, *dxView_, places_.dataFolder, places_.settingsFolder);
  toolbar_->setObjectName("Toolbar");

  const int box = TwipsToPixels(kStatusBoxTwips, LogicalDpi());
  piclabel_->move(box, box);
  SetStatus(QString());

  ApplyCommandEvent(CmdEvent::StartUp);
  LayoutStep();
  picMap_->setFocus();

  if (!opened) Message(QString::fromStdString(opened.message));
  rotator_->Load();
  // Once the window is up and waits for the user.
  QTimer::singleShot(0, this, [this] { doc_->PrepareFirstRun(); });
  // A damaged prefix list is named once; its good records are listed.
  if (!toolbar_->LoadProblem().empty()) Message(QString::fromStdString(toolbar_->LoadProblem()));
}

void frmMap::PlaceWindow() {
  const double dpi = LogicalDpi();
  auto rect = [dpi](const SettingsRecord& r) {
    return QRect(TwipsToPixels(r.WindowLeft, dpi), TwipsToPixels(r.WindowTop, dpi),
                 TwipsToPixels(r.WindowWidth, dpi), TwipsToPixels(r.WindowHeight, dpi));
  };
  QRect want = rect(doc_->Settings());
  // A stored place off every screen, or a size too small to use, would
  // leave the window unreachable at every start: the default place instead.
  bool reachable = false;
  for (const QScreen* s : QGuiApplication::screens()) {
    const QRect seen = s->availableGeometry().intersected(want);
    reachable = reachable || (seen.width() >= kMinVisiblePx && seen.height() >= kMinVisiblePx);
  }
  if (!reachable || want.width() < kMinWindowPx || want.height() < kMinWindowPx) want = rect(SettingsRecord{});
  move(want.topLeft());
  resize(want.size());
}

void frmMap::Message(const QString& text) {
  if (options_.message) {
    options_.message(text);
    return;
  }
  QMessageBox::warning(isVisible() ? this : nullptr, kTitle, text);
}

bool frmMap::Ask(const QString& text, bool yesNo) {
  if (options_.ask) return options_.ask(text);
  if (yesNo) return QMessageBox::warning(this, kTitle, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  return QMessageBox::warning(this, kTitle, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

// ---- status box ----

void frmMap::SetStatus(const QString& text) {
  statusText_ = text;
  // The rotator's line stays below whatever else the box says.
  const QString rotator = rotator_ ? rotator_->Link().StatusText() : QString();
  const QString all = rotator.isEmpty() ? text : text.isEmpty() ? rotator : text + "\n" + rotator;
  const QString shown = QString::fromStdString(WithLineBreaks(all.toStdString()));
  lblinfo_->showText(shown);
  piclabel_->resize(lblinfo_->size());
  // An empty box would show as a stray square over the map.
  piclabel_->setVisible(!all.isEmpty());
  piclabel_->raise();
}

QString frmMap::Status() const { return lblinfo_->text(); }

// ---- commands ----

void frmMap::ApplyCommandEvent(CmdEvent e) {
  commands_.Apply(e);
  SyncCommands();
}

void frmMap::SetCommandEnabled(Cmd c, bool on) {
  commands_.Set(c, on);
  SyncCommands();
}

void frmMap::SyncCommands() {
  for (int i = 0; i < kCmdCount; ++i) actions_[i]->setEnabled(commands_.Enabled(static_cast<Cmd>(i)));
}

void frmMap::SetStartCaption(bool running) {
  running_ = running;
  CommandAction(Cmd::Start)->setText(running ? "&Stop" : "&Start");
}

void frmMap::RefreshMap() { ShowPicture(doc_->Picture().Pixels()); }

void frmMap::ShowProgress() { ShowPicture(doc_->Picture().DrawnPixels()); }

void frmMap::ShowPicture(std::span<const uint32_t> px) {
  WrapPicture(px);
  picMapChild_->syncSize();
  picMapChild_->update();
}

void frmMap::WrapPicture(std::span<const uint32_t> px) {
  const RasterSurface& picture = doc_->Picture();
  const int w = picture.DeviceWidth(), h = picture.DeviceHeight();
  if (w <= 0 || h <= 0 || px.size() < size_t(w) * size_t(h)) {
    mapImage_ = QImage();
    return;
  }
  const QImage pixels(reinterpret_cast<const uchar*>(px.data()), w, h, w * 4, QImage::Format_RGB32);
  if (!doc_->GreyLine()) {
    // The view reads the picture's own pixels; the DX path line not yet
    // kept is painted over them (PaintOverPicture).
    mapImage_ = pixels;
    return;
  }
  // The grey line lies over a copy; the picture stays without it.
  mapImage_ = pixels.copy();
  if (mapImage_.bytesPerLine() == w * 4) doc_->ShadeShown(reinterpret_cast<uint32_t*>(mapImage_.bits()));
}

void frmMap::PaintOverPicture(QPainter& p) {
  // The DX path line not yet kept lies above the picture, never in it.
  if (const std::optional<MapPainter::DeviceLine> line = doc_->ShownDxLine(); line && !mapImage_.isNull()) {
    p.save();
    const double k = picMapChild_->scale();
    if (k != 1) p.scale(k, k);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = QColor::fromRgb(BgrToArgb(doc_->DxLineColor()));
    p.setPen(QPen(color, 1));
    // The picture's pixel centres are whole, the painter's half-way.
    p.drawLine(QPointF(line->x1 + 0.5, line->y1 + 0.5), QPointF(line->x2 + 0.5, line->y2 + 0.5));
    p.setPen(QPen(color, 1, Qt::DotLine));
    for (const MapPainter::DeviceLine& l : doc_->ShownDxLongPath())
      p.drawLine(QPointF(l.x1 + 0.5, l.y1 + 0.5), QPointF(l.x2 + 0.5, l.y2 + 0.5));
    p.restore();
  }
  // The rotator's heading, likewise.
  if (!rotator_ || !rotator_->Link().InUse()) return;
  const MapScale s = doc_->CurrentMapScale();
  const double w = picMapChild_->width(), h = picMapChild_->height();
  if (s.right == s.left || s.bottom == s.top) return;
  const QPointF home(-s.left / (s.right - s.left) * w, -s.top / (s.bottom - s.top) * h);
  PaintBeam(p, home, w / (2 * kMapSpan), rotator_->Link().State());
}

void frmMap::StartOrStopDrawing() {
  if (running_) {
    doc_->RequestStop();
    SetStartCaption(false);
    return;
  }
  RunView view(*this);
  RunOptions options;
  options.headingNumbers = settingsDialog_->BeamHeadingBoxTicked();
  doc_->RunDrawing(view, options);
  RefreshMap();
  // Drawing threads left asleep until the next Start would wake beside
  // this one: the next run starts its own.
  doc_->Picture().EndThreads();
}

// ---- overlays ----

namespace {

// A filter's patterns in capitals and small letters alike ("Point data
// (*.DAT *.dat)"): dialogs that match letter case would hide "cities.dat".
QString BothCases(const QString& filter) {
  const qsizetype open = filter.indexOf('('), close = filter.lastIndexOf(')');
  if (open < 0 || close < open) return filter;
  QStringList patterns = filter.mid(open + 1, close - open - 1).split(' ', Qt::SkipEmptyParts);
  for (const QString& p : QStringList(patterns))
    for (const QString& q : {p.toUpper(), p.toLower()})
      if (!patterns.contains(q)) patterns << q;
  return filter.left(open + 1) + patterns.join(' ') + filter.mid(close);
}

}  // namespace

QString frmMap::AskOpenFile(const QString& caseFilter, const QString& initialName) {
  const QString filter = BothCases(caseFilter);
  const QString start = QDir(folder_).filePath(initialName);
  if (options_.openFile) return options_.openFile(filter, start);
  // The pattern of the name is the filter's; the dialog starts in the folder.
  return QFileDialog::getOpenFileName(this, QString(), folder_, filter);
}

QColor frmMap::AskColor(const QColor& initial) {
  if (options_.chooseColor) return options_.chooseColor(initial);
  return QColorDialog::getColor(initial, this);
}

void frmMap::AddPointOverlay(OverlayCommand cmd) {
  const QString path = AskOpenFile(QString::fromStdString(NameFilter(kPointFileDialog)),
                                   QString::fromLatin1(kPointFileDialog.initialName));
  if (path.isEmpty()) return;
  const PointReadResult r = doc_->AddPointFile(path.toStdString(), cmd);
  RefreshMap();
  if (!r.status) Message(QString::fromStdString(r.status.message));
  // A file that ends at a damaged record: what was drawn and where it stopped.
  if (const std::string report = PointReadReport(r, path.toStdString()); !report.empty())
    SetStatus(QString::fromStdString(report));
}

void frmMap::AddPoints() { AddPointOverlay(OverlayCommand::Points); }
void frmMap::AddPrefixes() { AddPointOverlay(OverlayCommand::Prefix); }
void frmMap::AddTexts() { AddPointOverlay(OverlayCommand::Text); }

void frmMap::AddLines() {
  const QString path = AskOpenFile(QString::fromStdString(NameFilter(kLineFileDialog)),
                                   QString::fromLatin1(kLineFileDialog.initialName));
  if (path.isEmpty()) return;
  const QColor color = AskColor(PainterSurface::ToQColor(kLineColorInitial));
  if (!color.isValid()) return;
  RunView view(*this);
  const LineReadResult r = doc_->AddLineFile(path.toStdString(), PainterSurface::FromQColor(color), view);
  RefreshMap();
  if (!r.status) Message(QString::fromStdString(r.status.message));
}

// ---- settings ----

void frmMap::ShowSettings() {
  settingsDialog_->adjustSize();
  if (const QScreen* s = screen()) {
    const QRect area = s->availableGeometry();
    settingsDialog_->move(area.center() - QPoint(settingsDialog_->width() / 2, settingsDialog_->height() / 2));
  }
  settingsDialog_->exec();
}

// ---- DX ----

void frmMap::ShowHeadingList() {
  const CountryFile& countries = toolbar_->Countries();
  if (countries.Countries().empty()) {
    const std::string why = toolbar_->CountryProblem();
    Message(QStringLiteral("The beam headings need the country file %1 in the program's folder:\n%2")
                .arg(QString::fromLatin1(kCountryFileName),
                     why.empty() ? QDir::toNativeSeparators(QDir(folder_).filePath(kCountryFileName))
                                 : QString::fromStdString(why)));
    return;
  }
  if (!headingList_) {
    headingList_ = new HeadingListDialog(this, [this] { return OpenPrinter(); });
    headingList_->setObjectName("frmHeadings");
  }
  // From home as the map has it now, in the unit of the settings.
  const DxHome home = doc_->Home();
  headingList_->SetRows(HeadingRows(countries, home), home,
                        QString::fromLatin1(doc_->PictureSettings().Locator().c_str()).trimmed());
  headingList_->show();
  headingList_->raise();
  headingList_->activateWindow();
}

void frmMap::PlaceFirstWindow() {
  const QScreen* s = screen();
  if (!s) return;
  const QRect area = s->availableGeometry();
  // Room for the title bar and the frame, which are not known before the
  // window is shown.
  const QSize frame(16, 40);
  const QSize map = QSizeF(QSizeF(doc_->Picture().DeviceWidth(), doc_->Picture().DeviceHeight()) / devicePixelRatioF()).toSize();
  const int menu = menuBar()->sizeHint().height();
  QSize want(map.width(), map.height() + menu);
  if (want.width() + frame.width() > area.width() || want.height() + frame.height() > area.height()) {
    // Fitted while the map stays readable (three quarters of its size or
    // more); a much smaller screen keeps the default window.
    const QSize room = area.size() - frame - QSize(0, menu);
    const double k = std::min(double(room.width()) / map.width(), double(room.height()) / map.height());
    if (k < 0.75) return;
    want = QSize(qRound(map.width() * k), qRound(map.height() * k) + menu);
    fitToWindow_ = true;
    CommandAction(Cmd::FitWindow)->setChecked(true);
  }
  resize(want);
  move(area.left() + (area.width() - want.width() - frame.width()) / 2, area.top());
}

void frmMap::ShowDxToolbar() {
  if (running_) return;
  if (!toolbarPlaced_) {
    // Its first place: right of the window where the screen has room, else
    // inside its top right corner, clear of the menu bar and the status box.
    toolbarPlaced_ = true;
    const QRect frame = frameGeometry();
    const QRect area = screen() ? screen()->availableGeometry() : frame;
    const QPoint below = mapToGlobal(QPoint(0, menuBar()->height()));
    const int right = frame.right() + 4;
    const int x = right + toolbar_->width() <= area.right() ? right : frame.right() - toolbar_->width() - 24;
    toolbar_->move(x, below.y() + 8);
  }
  toolbar_->show();
  toolbar_->raise();
}

// ---- bitmaps ----

void frmMap::SaveBitmap() {
  const QString filter = QString::fromLatin1(kSaveBitmapFilter);
  const QString start = QDir(saveFolder_).filePath(QString::fromStdString(SuggestedBitmapName(doc_->PictureSettings())));
  QString path = options_.saveFile ? options_.saveFile(filter, start)
                                   : QFileDialog::getSaveFileName(this, QString(), start, filter);
  if (path.isEmpty()) return;
  path = QString::fromStdString(WithDefaultExtension(path.toStdString(), kBitmapDefaultExtension));
  if (const auto saved = doc_->SaveBitmap(path.toStdString()); !saved) Message(QString::fromStdString(saved.message));
}

void frmMap::SavePicturePng() {
  const QString filter = QStringLiteral("PNG pictures (*.png)");
  std::string name = SuggestedBitmapName(doc_->PictureSettings());
  name = name.substr(0, name.rfind('.')) + ".png";
  const QString start = QDir(saveFolder_).filePath(QString::fromStdString(name));
  QString path = options_.saveFile ? options_.saveFile(filter, start)
                                   : QFileDialog::getSaveFileName(this, QString(), start, filter);
  if (path.isEmpty()) return;
  path = QString::fromStdString(WithDefaultExtension(path.toStdString(), "png"));
  if (const auto saved = doc_->SavePng(path.toStdString()); !saved) Message(QString::fromStdString(saved.message));
}

void frmMap::LoadBitmap() {
  const QString path = AskOpenFile(QString::fromLatin1(kLoadBitmapFilter), QStringLiteral("*.BMP"));
  if (path.isEmpty()) return;
  const MapDocument::BitmapLoad r = doc_->LoadBitmap(path.toStdString());
  if (!r.status) {
    Message(QString::fromStdString(r.status.message));
    return;
  }
  ApplyCommandEvent(CmdEvent::BitmapLoaded);
  // The dialog shows the settings in force, the bitmap's now: a Save
  // without edits keeps them. Filling it is no move of the range.
  const bool rangeMoved = doc_->RangeChanged();
  settingsDialog_->LoadSettingsDialog();
  doc_->SetRangeChanged(rangeMoved);
  SetStatus(QString());
  LayoutStep();
  RefreshMap();
  if (!r.notice.empty()) Message(QString::fromStdString(r.notice));
}

// ---- printing ----

std::unique_ptr<QPrinter> frmMap::OpenPrinter() {
  if (options_.printer) return options_.printer();
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (QPrinterInfo::defaultPrinter().isNull()) {
    // No printer installed: the page goes into a PDF file.
    const QString filter = QStringLiteral("PDF files (*.pdf)");
    const QString start =
        QDir(saveFolder_).filePath(QString::fromStdString(doc_->Settings().Locator()).trimmed() + ".pdf");
    const QString path = options_.saveFile ? options_.saveFile(filter, start)
                                           : QFileDialog::getSaveFileName(this, QString(), start, filter);
    if (path.isEmpty()) return nullptr;
    // The printer fills a temporary file that replaces the PDF once the
    // job is complete; a failed job leaves an earlier file whole.
    const std::string target = WithDefaultExtension(path.toStdString(), "pdf");
    pdfFile_ = std::make_unique<FileReplacement>();
    if (const auto s = pdfFile_->Begin(target); !s) {
      pdfFile_.reset();
      Message(QString::fromStdString("Could not write " + target + ":\n" + s.message));
      return nullptr;
    }
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(pdfFile_->TempPath()));
  }
  return printer;
}

void frmMap::PrintOrEject() { CarryOut(print_.OnPrintCommand()); }

void frmMap::CarryOut(const PrintStep& step) {
  if (step.commands) ApplyCommandEvent(*step.commands);
  if (!step.printCaption.empty()) CommandAction(Cmd::Print)->setText(QString::fromStdString(step.printCaption));
  if (step.endJob) EndPrintJob();
  if (step.ask == PrintQuestion::Redraw) {
    CarryOut(print_.OnRedrawAnswer(Ask(QString::fromLatin1(kPrintRedrawQuestion), false)));
    return;
  }
  if (step.ask == PrintQuestion::Eject) {
    CarryOut(print_.OnEjectAnswer(Ask(QString::fromLatin1(kEjectQuestion), true)));
    return;
  }
  if (!step.startRun) return;
  printer_ = OpenPrinter();
  if (printer_) page_ = std::make_unique<PrinterPage>(printer_.get());
  if (!page_ || !page_->IsOpen()) {
    if (printer_) Message(QStringLiteral("The printer could not be opened; nothing was printed."));
    page_.reset();
    printer_.reset();
    pdfFile_.reset();
    CarryOut(print_.OnFailure());
    return;
  }
  RunView view(*this);
  RunOptions options;
  options.headingNumbers = settingsDialog_->BeamHeadingBoxTicked();
  doc_->PrintDrawing(*page_, view, options);
  RefreshMap();
  if (page_ && !page_->IsOpen()) {
    Message(QStringLiteral("The printer failed while printing; the page is abandoned."));
    CarryOut(print_.OnFailure());
  }
}

void frmMap::EndPrintJob() {
  // The page gets the grey line the screen shows, over all drawn on it.
  if (page_ && page_->IsOpen() && doc_->GreyLine())
    DrawNightOnPage(*page_, doc_->Proj(), doc_->Painter().MapRadius(), *doc_->GreyLine());
  doc_->ClosePage();
  if (!page_) return;
  // Ending the job ejects the page; it can take a moment.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool ok = page_->Finish();
  QApplication::restoreOverrideCursor();
  page_.reset();
  printer_.reset();
  if (!ok) {
    pdfFile_.reset();
    Message(QStringLiteral("The printer failed: the page could not be completed."));
  } else if (pdfFile_) {
    if (const auto s = pdfFile_->Commit("%%EOF"); !s)
      Message(QString::fromStdString("Could not write " + pdfFile_->Target() + ":\n" + s.message));
    pdfFile_.reset();
  }
}

// ---- grey line and log ----

int64_t frmMap::ClockNow() const {
  if (options_.clock) return options_.clock();
  return QDateTime::currentSecsSinceEpoch();
}

void frmMap::ToggleGreyLine() {
  const bool on = !doc_->GreyLine();
  CommandAction(Cmd::GreyLine)->setChecked(on);
  if (!on) {
    doc_->SetGreyLine(std::nullopt);
    if (greyLineTimer_) greyLineTimer_->stop();
    if (Status() == greyLineStatus_) SetStatus(QString());
    RefreshMap();
    return;
  }
  if (!greyLineTimer_) {
    greyLineTimer_ = new QTimer(this);
    greyLineTimer_->setObjectName("greyLineTimer");
    greyLineTimer_->setSingleShot(true);
    connect(greyLineTimer_, &QTimer::timeout, this, &frmMap::GreyLineTick);
  }
  greyLineStatus_.clear();
  GreyLineTick();
}

void frmMap::GreyLineTick() {
  const int64_t now = ClockNow();
  doc_->SetGreyLine(now);
  RefreshMap();
  // The status box says the time shown, unless something else is in it now.
  if (Status().isEmpty() || Status() == greyLineStatus_) {
    greyLineStatus_ = QStringLiteral("Grey line ") + QString::fromStdString(FormatUtcMinute(now));
    SetStatus(greyLineStatus_);
  }
  // Shortly after the next minute begins: the shade moves a quarter of a
  // degree a minute, and only the picture is shaded again, no run.
  const int64_t intoMinute = ((now % 60) + 60) % 60;
  greyLineTimer_->start(static_cast<int>((60 - intoMinute) * 1000 + 200));
}

void frmMap::ShowLog() {
  const QString path =
      AskOpenFile(QStringLiteral("ADIF logs (*.adi *.ADI *.adif *.ADIF);;All files (*)"), QStringLiteral("*.adi"));
  if (path.isEmpty()) return;
  const MapDocument::LogShown r = doc_->AddLogFile(path.toStdString());
  if (!r.status) {
    Message(QString::fromStdString(r.status.message));
    return;
  }
  RefreshMap();
  // The status box is narrow: a line for each part (what was marked, what
  // skipped, what went wrong) and its details indented under it.
  QString text = QString::fromStdString(r.summary);
  text.replace(QStringLiteral("; "), QStringLiteral("\n"))
      .replace(QStringLiteral(" ("), QStringLiteral(":\n  "))
      .replace(QStringLiteral(", "), QStringLiteral(",\n  "))
      .remove(QLatin1Char(')'));
  SetStatus(text);
}

// ---- exit ----

void frmMap::AskExit() {
  if (options_.ask ? options_.ask(QStringLiteral("Exit")) : frmAbout::Ask(this) == AboutChoice::Exit) ExitSequence();
}

void frmMap::closeEvent(QCloseEvent* e) {
  ExitSequence();
  e->accept();
}

void frmMap::ExitSequence() {
  if (exited_) return;
  exited_ = true;
  doc_->RequestStop();  // a run in progress stops at its next check
  if (print_.State() == PrintState::PageOpen) CarryOut(print_.OnPrintCommand());  // ejects the page
  const Qt::WindowStates st = windowState();
  if (!(st & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
    const double dpi = LogicalDpi();
    // A folder that could not be written at the start was named then.
    const auto stored = doc_->StoreWindow(PixelsToTwips(pos().y(), dpi), PixelsToTwips(pos().x(), dpi),
                                          PixelsToTwips(width(), dpi), PixelsToTwips(height(), dpi));
    if (!stored && doc_->SettingsChannel().IsWritable())
      Message(QStringLiteral("The window's place could not be stored in the settings file:\n%1")
                  .arg(QString::fromStdString(stored.message)));
  }
  doc_->Close();
  // The toolbar's unload closes the prefix index; the file goes with the exit.
  delete toolbar_;
  toolbar_ = nullptr;
  (void)DeletePrefixIndex(places_.settingsFolder);  // a left-over index is rebuilt at the next start
  if (options_.quitOnExit) QCoreApplication::quit();
}

// ---- mouse readout ----

void frmMap::FitToWindow() {
  fitToWindow_ = true;
  LayoutStep();
}

void frmMap::ShowActualSize() {
  fitToWindow_ = false;
  LayoutStep();
}

double frmMap::ViewScale() const {
  // The picture is drawn at the screen's pixels: one of its pixels is one
  // of the screen's at actual size.
  const double actual = 1 / devicePixelRatioF();
  const QImage* img = picMapChild_->image();
  if (!fitToWindow_ || !img || img->isNull()) return actual;
  const QWidget* client = centralWidget();
  return std::min(double(client->width()) / img->width(), double(client->height()) / img->height());
}

void frmMap::ReadOutAt(QPointF pos) {
  if (std::optional<std::string> text = doc_->ReadoutAt(pos.x(), pos.y())) SetStatus(QString::fromStdString(*text));
}

// ---- the rotator ----

void frmMap::ShowRotatorSettings() { rotator_->ShowSettings(); }
void frmMap::TurnShortPath() { TurnToDx(false); }
void frmMap::TurnLongPath() { TurnToDx(true); }

void frmMap::TurnToDx(bool longPath) {
  if (!rotator_->Link().InUse())
    return Message("No rotator is in use: choose one with \"Rotator...\" in the \"Map\" menu.");
  if (!rotator_->CanTurnToDx())
    return Message("No DX target: pick a prefix or type a locator in the DX toolbar (\"DX pos\") first.");
  rotator_->TurnToDx(doc_->Proj(), longPath);
}

void frmMap::TurnToPosition(QPointF pos) {
  if (!rotator_->Link().InUse()) return;
  const MapPoint p =
      PixelToMap(doc_->CurrentMapScale(), pos.x(), pos.y(), doc_->Picture().DeviceWidth(), doc_->Picture().DeviceHeight());
  rotator_->TurnToMapPoint(p.x, p.y);
}

void frmMap::RotatorChanged() {
  SetStatus(statusText_);
  picMapChild_->update();
}

// ---- help ----

void frmMap::ShowHelp() {
  QString path = QDir(folder_).filePath(kHelpFile);
  // Without a help file, the program's own manual.
  if (!QFile::exists(path) && !places_.manual.empty()) path = QString::fromStdString(places_.manual);
  if (!QFile::exists(path)) {
    Message(QStringLiteral("The help file %1 was not found in the program's folder:\n%2")
                .arg(QString::fromLatin1(kHelpFile), QDir::toNativeSeparators(path)));
    return;
  }
  const bool shown =
      options_.openDocument ? options_.openDocument(path) : QDesktopServices::openUrl(QUrl::fromLocalFile(path));
  if (!shown)
    Message(QStringLiteral("No program could be started to show the help file:\n%1")
                .arg(QDir::toNativeSeparators(path)));
}

// ---- layout ----

bool frmMap::eventFilter(QObject* watched, QEvent* e) {
  if (watched == centralWidget() && e->type() == QEvent::Resize) LayoutStep();
  // A bar drawn in the window is laid out from all its actions at once; a
  // native one (not shown here) takes each change on its own.
  if (menuBatch_ > 0 && e->type() == QEvent::ActionChanged && watched == menuBar() && menuBar()->isVisible()) {
    menuChanged_ = static_cast<QActionEvent*>(e)->action();
    return true;
  }
  return QMainWindow::eventFilter(watched, e);
}

void frmMap::changeEvent(QEvent* e) {
  QMainWindow::changeEvent(e);
  if (e->type() == QEvent::WindowStateChange) LayoutStep();
}

void frmMap::LayoutStep() {
  LayoutInput in;
  in.minimized = windowState() & Qt::WindowMinimized;
  in.locator = doc_->Settings().Locator();
  picMapChild_->setScale(ViewScale());
  picMapChild_->syncSize();  // the run may have resized the image it draws on
  const QWidget* client = centralWidget();
  in.clientWidth = client->width();
  in.clientHeight = client->height();
  in.vbarWidth = vScroll_->sizeHint().width();
  in.hbarHeight = hScroll_->sizeHint().height();
  in.surfaceWidth = picMapChild_->width();
  in.surfaceHeight = picMapChild_->height();
  layout_ = ComputeLayout(in);
  // The locator field holds 8-bit characters.
  const QString caption = QString::fromLatin1(layout_.caption.data(), qsizetype(layout_.caption.size()));
  setWindowTitle(caption);
  setWindowIconText(caption);  // what window managers label an iconified window with
  if (!layout_.placed) return;

  auto rect = [](const LayoutRect& r) { return QRect(r.x, r.y, r.width, r.height); };
  picMap_->setGeometry(rect(layout_.view));
  hScroll_->setGeometry(rect(layout_.hbar));
  vScroll_->setGeometry(rect(layout_.vbar));
  auto apply = [](QScrollBar* bar, const ScrollLayout& s) {
    // A negative range cannot live in the bar; the bar is hidden then and
    // the surface is placed from the layout alone.
    const QSignalBlocker block(bar);
    bar->setRange(0, std::max(0, s.max));
    bar->setPageStep(s.largeStep);
    bar->setSingleStep(s.smallStep);
    bar->setValue(std::max(0, s.value));
    bar->setVisible(s.visible);
  };
  apply(hScroll_, layout_.h);
  apply(vScroll_, layout_.v);
  PlaceSurface(layout_.surfaceLeft, layout_.surfaceTop);
  piclabel_->raise();
}

void frmMap::PlaceSurface(int left, int top) { picMapChild_->move(left, top); }

void frmMap::ForwardWheel(QWheelEvent* e) {
  const bool sideways = e->angleDelta().x() != 0 || (e->modifiers() & Qt::ShiftModifier);
  QScrollBar* bar = sideways ? hScroll_ : vScroll_;
  if (bar->isVisible()) QCoreApplication::sendEvent(bar, e);
}

}  // namespace vornel
