#include "app/frm_map.h"

#include "render/draw_run.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QUrl>
#include <QWheelEvent>

#include "app/map_widgets.h"

namespace vornel {

namespace {
constexpr const char* kTitle = "VRN";
constexpr const char* kHelpFile = "vrnwin.hlp";
constexpr const char* kPrefixIndexFile = "pfx.tmp";
constexpr int kStatusBoxTwips = 225;
}  // namespace

// ---- the run's side of the window ----

void MapWindowHooks::SetStatus(const std::string& utf8) { w_.SetStatus(utf8); }
void MapWindowHooks::ProcessEvents() {
  // The run draws straight into the picture's image; show the progress now
  // and then, not at every checkpoint.
  if (!sinceRepaint_.isValid() || sinceRepaint_.elapsed() >= 40) {
    w_.RefreshMap();
    sinceRepaint_.start();
  }
  QCoreApplication::processEvents();
}
void MapWindowHooks::CommandEvent(CmdEvent e) {
  // A run scales the surface anew; a bitmap's earlier scale no longer holds.
  if (e == CmdEvent::RunStarts) w_.ClearMapScale();
  w_.ApplyCommandEvent(e);
  if (e == CmdEvent::RunEnds || e == CmdEvent::BitmapLoaded) w_.RefreshMap();
}
void MapWindowHooks::SetStartCaption(bool running) { w_.SetStartCaption(running); }
void MapWindowHooks::LayoutStep() { w_.LayoutStep(); }
// The toolbar's prefix and locator texts are cleared here once it exists.
void MapWindowHooks::ClearDxTexts() {}
// The print completion (title block, eject question) plugs in here.
void MapWindowHooks::PrintCompletion() {}

// ---- construction and start-up ----

frmMap::frmMap(MapWindowOptions options, QWidget* parent) : QMainWindow(parent), options_(std::move(options)) {
  folder_ = options_.folder.isEmpty() ? QCoreApplication::applicationDirPath() : options_.folder;
  setObjectName("frmMap");
  BuildMenu();
  BuildView();
  Startup();
}

frmMap::~frmMap() { settingsFile_.Close(); }

double frmMap::LogicalDpi() const {
  const QScreen* s = screen();
  if (!s) s = QGuiApplication::primaryScreen();
  return s ? s->logicalDotsPerInch() : 96.0;
}

void frmMap::BuildMenu() {
  QMenuBar* bar = menuBar();
  auto top = [&](const char* caption, void (frmMap::*slot)(), const char* name) {
    QAction* a = bar->addAction(QString::fromUtf8(caption));
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  auto sub = [&](const char* caption, void (frmMap::*slot)(), const char* name) {
    QAction* a = mnuFile->addAction(QString::fromUtf8(caption));
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  mnuStart = top("&Start", &frmMap::mnuStart_Click, "mnuStart");
  mnuFile = bar->addMenu("&File");
  mnuFile->setObjectName("mnuFile");
  mnuFile->menuAction()->setObjectName("mnuFileAction");
  mnuSave = sub("&Save as bmp", &frmMap::mnuSave_Click, "mnuSave");
  mnuLoadbmp = sub("&Load bmp", &frmMap::mnuLoadbmp_Click, "mnuLoadbmp");
  mnupnt = sub("Add &points", &frmMap::mnupnt_Click, "mnupnt");
  mnupfx = sub("Add pre&fix", &frmMap::mnupfx_Click, "mnupfx");
  mnucty = sub("Add &text", &frmMap::mnucty_Click, "mnucty");
  mnuline = sub("Add &lines", &frmMap::mnuline_Click, "mnuline");
  mnuprint = top("&Print", &frmMap::mnuprint_Click, "mnuprint");
  mnudxpos = top("&DX pos", &frmMap::mnudxpos_Click, "mnudxpos");
  mnupref = top("S&ettings", &frmMap::mnupref_Click, "mnupref");
  mnuexit = top("E&xit", &frmMap::mnuexit_Click, "mnuexit");

  actions_[int(Cmd::Start)] = mnuStart;
  actions_[int(Cmd::File)] = mnuFile->menuAction();
  actions_[int(Cmd::Save)] = mnuSave;
  actions_[int(Cmd::LoadBmp)] = mnuLoadbmp;
  actions_[int(Cmd::AddPoints)] = mnupnt;
  actions_[int(Cmd::AddPrefix)] = mnupfx;
  actions_[int(Cmd::AddText)] = mnucty;
  actions_[int(Cmd::AddLines)] = mnuline;
  actions_[int(Cmd::Print)] = mnuprint;
  actions_[int(Cmd::DxPos)] = mnudxpos;
  actions_[int(Cmd::Settings)] = mnupref;
  actions_[int(Cmd::Exit)] = mnuexit;
}

void frmMap::BuildView() {
  auto* client = new QWidget(this);
  client->setObjectName("client");
  setCentralWidget(client);
  client->installEventFilter(this);

  picMap = new MapView(client);
  picMap->setObjectName("picMap");
  picMapChild = new MapChild(picMap);
  picMapChild->setObjectName("picMapChild");
  picMapChild->setFocusProxy(picMap);
  connect(picMapChild, &MapChild::pressed, this, &frmMap::MapPressed);
  connect(picMap, &MapView::escapePressed, this, [this] { state_.StopDraw = true; });
  connect(picMap, &MapView::wheelTurned, this, &frmMap::ForwardWheel);

  VScroll1 = new QScrollBar(Qt::Vertical, client);
  VScroll1->setObjectName("VScroll1");
  HScroll1 = new QScrollBar(Qt::Horizontal, client);
  HScroll1->setObjectName("HScroll1");
  // The surface moves when a change is complete, not while the thumb is dragged.
  VScroll1->setTracking(false);
  HScroll1->setTracking(false);
  connect(VScroll1, &QScrollBar::valueChanged, this,
          [this](int v) { PlaceSurface(picMapChild->x(), SurfaceOffset(v)); });
  connect(HScroll1, &QScrollBar::valueChanged, this,
          [this](int v) { PlaceSurface(SurfaceOffset(v), picMapChild->y()); });

  piclabel = new QWidget(client);
  piclabel->setObjectName("piclabel");
  lblinfo = new StatusLabel(piclabel);
  lblinfo->setObjectName("lblinfo");
  connect(lblinfo, &StatusLabel::clicked, this, [this] { SetStatus(QString()); });
}

void frmMap::Startup() {
  // F1 opens the help file from the program's folder.
  auto* help = new QAction(this);
  help->setShortcut(QKeySequence::HelpContents);
  help->setShortcutContext(Qt::WindowShortcut);
  connect(help, &QAction::triggered, this, &frmMap::ShowHelp);
  addAction(help);

  // The settings file: created with the defaults when missing, then kept
  // open. A problem leaves defaults (or what could be read) in force.
  const std::string problem = settingsFile_.Open(FolderPath(), state_.Settings);

  // The map surface keeps its drawing in an image; blank until the first
  // run or bitmap load.
  picture_ = std::make_unique<MapPicture>(LogicalDpi());
  picture_->SetBackColor(0x00FFFFFF);
  picture_->ResizeTwips(state_.Settings.MapWindowSize);
  picMapChild->setImage(&picture_->Image());
  if (!drawRun_) {
    SetDrawRun([](frmMap& w) {
      DrawContext ctx(w.State(), w.Picture(), nullptr, w.Hooks(), w.FolderPath());
      RunDrawing(ctx);
      w.RefreshMap();
    });
  }

  state_.SetHomeFromSettings();
  state_.CosLimit = -0.99;
  PlaceWindow();

  LoadSettingsDialog();
  LoadToolbar();

  const int box = TwipsToPixels(kStatusBoxTwips, LogicalDpi());
  piclabel->move(box, box);
  SetStatus(QString());

  ApplyCommandEvent(CmdEvent::StartUp);
  LayoutStep();
  picMap->setFocus();

  if (!problem.empty()) {
    Message(QStringLiteral("The settings file could not be written or read.\n\n%1\n\n"
                           "Vornel goes on with the settings it has (the defaults where none could be "
                           "read), but cannot save changes to them.")
                .arg(QString::fromStdString(problem)));
  }
}

// Settings dialog hook: frmTabopt is loaded here, hidden. Loading it fills
// its home-position boxes, whose change handlers set StopDraw; that is what
// makes the mouse readout work from the start.
void frmMap::LoadSettingsDialog() { state_.StopDraw = true; }

// Toolbar hook: Toolbar is loaded here, hidden. Its load builds "pfx.tmp"
// from "prefix.dat" and sets ToolbarLoaded.
void frmMap::LoadToolbar() {}

void frmMap::PlaceWindow() {
  const double dpi = LogicalDpi();
  const SettingsRecord& r = state_.Settings;
  move(TwipsToPixels(r.WindowLeft, dpi), TwipsToPixels(r.WindowTop, dpi));
  resize(TwipsToPixels(r.WindowWidth, dpi), TwipsToPixels(r.WindowHeight, dpi));
}

void frmMap::Message(const QString& text) {
  if (options_.message) {
    options_.message(text);
    return;
  }
  QMessageBox::warning(isVisible() ? this : nullptr, kTitle, text);
}

// ---- status box ----

void frmMap::SetStatus(const QString& text) {
  lblinfo->setText(text);
  lblinfo->adjustSize();
  piclabel->resize(lblinfo->size());
  // An empty box would show as a stray square over the map.
  piclabel->setVisible(!text.isEmpty());
  piclabel->raise();
}

QString frmMap::Status() const { return lblinfo->text(); }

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
  mnuStart->setText(running ? "&Stop" : "&Start");
}

void frmMap::RefreshMap() {
  picture_->Image();  // draws what is pending
  picMapChild->syncSize();
  picMapChild->update();
}

void frmMap::SetPrintCaption(bool eject) { mnuprint->setText(eject ? "&Eject" : "&Print"); }

void frmMap::mnuStart_Click() {
  if (running_) {
    state_.StopDraw = true;
    SetStartCaption(false);
    return;
  }
  // A stopped run may still be finishing inside its last checkpoint; a
  // second run must not start inside it.
  if (inRun_ || !drawRun_) return;
  inRun_ = true;
  drawRun_(*this);
  inRun_ = false;
}

// Entry points filled by the bitmap, overlay and print work.
void frmMap::mnuSave_Click() {}
void frmMap::mnuLoadbmp_Click() {}
void frmMap::mnupnt_Click() {}
void frmMap::mnupfx_Click() {}
void frmMap::mnucty_Click() {}
void frmMap::mnuline_Click() {}
void frmMap::mnuprint_Click() {}

void frmMap::mnudxpos_Click() {
  if (running_) return;
  // Toolbar is shown here, modeless.
}

void frmMap::mnupref_Click() {
  // frmTabopt is placed in the middle of the screen and shown modally here.
}

void frmMap::mnuexit_Click() {
  // frmAbout (Exit / Cancel) comes here; until then the command exits.
  ExitSequence();
}

void frmMap::closeEvent(QCloseEvent* e) {
  // The toolbar is unloaded here when ToolbarLoaded is true.
  ExitSequence();
  e->accept();
}

void frmMap::ExitSequence() {
  if (exited_) return;
  exited_ = true;
  state_.StopDraw = true;  // a run in progress stops at its next check
  const Qt::WindowStates st = windowState();
  if (!(st & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
    const double dpi = LogicalDpi();
    settingsFile_.StoreWindow(state_.Settings, PixelsToTwips(pos().y(), dpi), PixelsToTwips(pos().x(), dpi),
                              PixelsToTwips(width(), dpi), PixelsToTwips(height(), dpi));
  }
  settingsFile_.Close();
  // The prefix index is closed by the toolbar's unload; the file goes here.
  QFile::remove(QDir(folder_).filePath(kPrefixIndexFile));
  if (options_.quitOnExit) QCoreApplication::quit();
}

// ---- help ----

void frmMap::ShowHelp() {
  const QString path = QDir(folder_).filePath(kHelpFile);
  if (!QFile::exists(path)) {
    Message(QStringLiteral("The help file %1 was not found in the program's folder:\n%2")
                .arg(QString::fromLatin1(kHelpFile), QDir::toNativeSeparators(path)));
    return;
  }
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
    Message(QStringLiteral("No program could be started to show the help file:\n%1")
                .arg(QDir::toNativeSeparators(path)));
}

// ---- layout ----

bool frmMap::eventFilter(QObject* watched, QEvent* e) {
  if (watched == centralWidget() && e->type() == QEvent::Resize) LayoutStep();
  return QMainWindow::eventFilter(watched, e);
}

void frmMap::changeEvent(QEvent* e) {
  QMainWindow::changeEvent(e);
  if (e->type() == QEvent::WindowStateChange) LayoutStep();
}

void frmMap::LayoutStep() {
  LayoutInput in;
  in.minimized = windowState() & Qt::WindowMinimized;
  in.locator = state_.Settings.Locator();
  picMapChild->syncSize();  // the run may have resized the image it draws on
  const QWidget* client = centralWidget();
  in.clientWidth = client->width();
  in.clientHeight = client->height();
  in.vbarWidth = VScroll1->sizeHint().width();
  in.hbarHeight = HScroll1->sizeHint().height();
  in.surfaceWidth = picMapChild->width();
  in.surfaceHeight = picMapChild->height();
  layout_ = ComputeLayout(in);
  // The locator field holds 8-bit characters.
  const QString caption = QString::fromLatin1(layout_.caption.data(), qsizetype(layout_.caption.size()));
  setWindowTitle(caption);
  setWindowIconText(caption);  // what window managers label an iconified window with
  if (!layout_.placed) return;

  auto rect = [](const LayoutRect& r) { return QRect(r.x, r.y, r.width, r.height); };
  picMap->setGeometry(rect(layout_.view));
  HScroll1->setGeometry(rect(layout_.hbar));
  VScroll1->setGeometry(rect(layout_.vbar));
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
  apply(HScroll1, layout_.h);
  apply(VScroll1, layout_.v);
  PlaceSurface(layout_.surfaceLeft, layout_.surfaceTop);
  piclabel->raise();
}

void frmMap::PlaceSurface(int left, int top) { picMapChild->move(left, top); }

void frmMap::ForwardWheel(QWheelEvent* e) {
  const bool sideways = e->angleDelta().x() != 0 || (e->modifiers() & Qt::ShiftModifier);
  QScrollBar* bar = sideways ? HScroll1 : VScroll1;
  if (bar->isVisible()) QCoreApplication::sendEvent(bar, e);
}

// ---- mouse readout ----

void frmMap::SetMapScale(const MapScale& scale) {
  scale_ = scale;
  hasScale_ = true;
}

void frmMap::ClearMapScale() { hasScale_ = false; }

MapScale frmMap::CurrentMapScale() const {
  if (hasScale_) return scale_;
  // A run leaves its range in MapRadius; before any run or load, the scale
  // a run would give at the current range makes the readout meaningful.
  return RunMapScale(state_.MapRadius > 0 ? state_.MapRadius : state_.Settings.RangeKm);
}

void frmMap::MapPressed(QPointF pos) {
  if (!state_.StopDraw) return;  // a run or a line-file reading is busy
  const MapPoint p =
      PixelToMap(CurrentMapScale(), pos.x(), pos.y(), picMapChild->width(), picMapChild->height());
  if (std::optional<std::string> text = MouseReadout(state_, p.x, p.y)) SetStatus(*text);
}

}  // namespace vornel
