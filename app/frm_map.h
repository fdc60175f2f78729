#pragma once
// frmMap: the main window. The view of the map document with its scroll
// bars and status box, the menu bar and its wiring, help, and the exit.
#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "app/commands.h"
#include "app/layout.h"
#include "app/print_flow.h"
#include "document/map_document.h"
#include "io/places.h"
#include "render/qt_surface.h"

class QAction;
class QPrinter;
class QMenu;
class QPainter;
class QScrollBar;
class QTimer;
class QWheelEvent;

namespace vornel {

class FileReplacement;
class MapChild;
class RotatorControl;
class frmTabopt;
class HeadingListDialog;
class Toolbar;
class MapView;
class StatusLabel;

struct MapWindowOptions {
  // The folder for everything (settings, outline files, help), as
  // --folder gives it. Empty: the places io/places.h decides for the
  // executable (its own folder, or the installed data and the user's
  // settings folder).
  QString folder;
  // Shows a message box titled "VRN". Empty: a real message box; tests
  // collect the texts instead.
  std::function<void(const QString& text)> message;
  // Whether the exit sequence ends the application.
  bool quitOnExit = true;
  // Ask for a file to open or save (Qt's file dialogs when empty; tests
  // answer instead). `filter` as Qt takes it, `start` the folder and the
  // suggested name. An empty answer is a cancel.
  std::function<QString(const QString& filter, const QString& start)> openFile;
  std::function<QString(const QString& filter, const QString& start)> saveFile;
  // The colour dialog; an invalid colour is a cancel.
  std::function<QColor(const QColor& initial)> chooseColor;
  // Answers the window's questions (OK/Yes: true). Empty: message boxes.
  std::function<bool(const QString& text)> ask;
  // Opens a help file or the manual with the desktop's viewer; false when
  // nothing could show it. Empty: the desktop's services.
  std::function<bool(const QString& path)> openDocument;
  // The print device: the system's default printer, or a PDF file the user
  // names when no printer is installed. Tests hand in their own.
  std::function<std::unique_ptr<QPrinter>()> printer;
  // The time in UTC (seconds since the epoch) the grey line shows while it
  // follows the clock. Empty: the system clock.
  std::function<int64_t()> clock;
  // How often a run shows what it has drawn so far (milliseconds).
  int progressMs = 40;
};

class frmMap : public QMainWindow {
  Q_OBJECT
 public:
  explicit frmMap(MapWindowOptions options = {}, QWidget* parent = nullptr);
  ~frmMap() override;

  MapDocument& Document() { return *doc_; }
  // Where the map data are read from, and where everything the window
  // keeps between runs is written ("VRN.SET", "pfx.tmp" and any other
  // settings file belong in SettingsFolder()).
  const ProgramPlaces& Places() const { return places_; }
  QString SettingsFolder() const { return QString::fromStdString(places_.settingsFolder); }
  // Logical resolution used for every twips conversion of this window.
  double LogicalDpi() const;

  // The status box: everyone writes the status text through this; the box
  // is fitted to the text, multi-line texts show as lines.
  void SetStatus(const QString& text);
  QString Status() const;

  // Command availability: every change goes through the table.
  const CommandTable& Commands() const { return commands_; }
  void ApplyCommandEvent(CmdEvent e);
  void SetCommandEnabled(Cmd c, bool on);
  QAction* CommandAction(Cmd c) const { return actions_[static_cast<int>(c)]; }

  // Fits the view and the scroll bars to the window and the picture and
  // centres the map; sets the caption. Call after the picture changed size.
  void LayoutStep();
  const LayoutResult& LastLayout() const { return layout_; }
  // Puts what has been drawn so far on the screen.
  void RefreshMap();

  // Stores the window geometry (normal state only), closes the files and
  // ends the program. Runs once.
  void ExitSequence();

  // Message box titled "VRN" (or the injected sink).
  void Message(const QString& text);
  // Questions titled "VRN": OK/Cancel and Yes/No. Tests answer through
  // MapWindowOptions::ask.
  bool Ask(const QString& text, bool yesNo);

 public slots:
  // "&Start" draws the map; while a run goes on the command reads "&Stop"
  // and stops it.
  void StartOrStopDrawing();
  void ShowHelp();
  // The "&File" menu's overlays: markers from a point file (alone, with
  // prefixes, with texts), lines from a line file.
  void AddPoints();
  void AddPrefixes();
  void AddTexts();
  void AddLines();
  // "S&ettings": the settings dialog, modal, centred on the screen.
  void ShowSettings();
  // "&DX pos": the DX toolbar.
  void ShowDxToolbar();
  // "Beam &headings...": every country of the country file, short and long
  // path from home, in a window of its own.
  void ShowHeadingList();
  // "&Save as bmp" and "&Load bmp".
  void SaveBitmap();
  void LoadBitmap();
  // "Save as P&NG": the picture as a PNG file, to share.
  void SavePicturePng();
  // "&Print" (and "&Eject" while the page is kept open for overlays).
  void PrintOrEject();
  // "E&xit": the about box, whose Exit ends the program.
  void AskExit();
  // "&Map" -> "&Grey line": night over the map, following the clock (the
  // command is checked while it is on).
  void ToggleGreyLine();
  // "&Map" -> "Show &log...": the QSOs of an ADIF log on the map.
  void ShowLog();
  // A press on the map picture at `pos` (pixels): the mouse readout.
  void ReadOutAt(QPointF pos);
  // "&Fit to window" (Ctrl+0) and "&Actual size" (Ctrl+1): the picture
  // scaled to the window, or pixel for pixel on the screen. Files keep the
  // picture's own size either way.
  void FitToWindow();
  void ShowActualSize();
  // "&Rotator...", "Turn &short path", "Turn l&ong path" (to the DX
  // target), and Ctrl+click at `pos`: turns the antenna to its bearing.
  void ShowRotatorSettings();
  void TurnShortPath();
  void TurnLongPath();
  void TurnToPosition(QPointF pos);
  RotatorControl& Rotator() { return *rotator_; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // Widget pixels per picture pixel for the view's mode.
  double ViewScale() const;
  bool fitToWindow_ = false;
  class RunView;
  class SettingsView;
  class DxView;

  void BuildMenu();
  void BuildView();
  void Startup();
  void PlaceWindow();
  // The first start (no settings file yet): a window that shows the whole
  // map, at actual size where the screen has room, else fitted to the
  // screen's free area while it stays readable. The record keeps its
  // defaults.
  void PlaceFirstWindow();
  bool toolbarPlaced_ = false;
  void SyncCommands();
  void SetStartCaption(bool running);
  // Caption and command changes made within its scope lay out the menu bar
  // once: each change alone has the bar measure every caption anew.
  class MenuBarBatch;
  int menuBatch_ = 0;
  QAction* menuChanged_ = nullptr;  // the last change held back
  // During a run or a line-file reading: shows what is laid so far and
  // leaves the drawing as a run without a window draws it.
  void ShowProgress();
  void ShowPicture(std::span<const uint32_t> pixels);
  // mapImage_ over `pixels` (a shaded copy while the grey line is on).
  void WrapPicture(std::span<const uint32_t> pixels);
  void PaintOverPicture(QPainter& p);
  void PlaceSurface(int left, int top);
  void ForwardWheel(QWheelEvent* e);
  void AddPointOverlay(OverlayCommand cmd);
  void RotatorChanged();
  void TurnToDx(bool longPath);
  void CarryOut(const PrintStep& step);
  void EndPrintJob();
  std::unique_ptr<QPrinter> OpenPrinter();
  QString AskOpenFile(const QString& filter, const QString& initialName);
  QColor AskColor(const QColor& initial);
  // The grey line moves on to the clock's minute and is shown again.
  void GreyLineTick();
  int64_t ClockNow() const;

  MapWindowOptions options_;
  ProgramPlaces places_;
  QString folder_;      // the map data's folder
  QString saveFolder_;  // where the save dialogs start
  std::unique_ptr<MapDocument> doc_;
  std::unique_ptr<SettingsView> settingsView_;
  frmTabopt* settingsDialog_ = nullptr;
  std::unique_ptr<DxView> dxView_;
  Toolbar* toolbar_ = nullptr;
  HeadingListDialog* headingList_ = nullptr;
  PrintFlow print_;
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<PrinterPage> page_;  // while a print job is open
  // A job printed to a PDF file: the file it replaces when complete.
  std::unique_ptr<FileReplacement> pdfFile_;
  CommandTable commands_;
  std::array<QAction*, kCmdCount> actions_{};
  LayoutResult layout_;
  QImage mapImage_;  // what the view shows of the picture (its own pixels, or the grey line's copy)
  bool running_ = false;  // the caption of the start command is "&Stop"
  RotatorControl* rotator_ = nullptr;
  QString statusText_;  // the status box without the rotator's line
  bool exited_ = false;
  QTimer* greyLineTimer_ = nullptr;  // the next minute of the grey line
  QString greyLineStatus_;           // the status text it last showed

  MapView* picMap_ = nullptr;
  MapChild* picMapChild_ = nullptr;
  QScrollBar* vScroll_ = nullptr;
  QScrollBar* hScroll_ = nullptr;
  QWidget* piclabel_ = nullptr;
  StatusLabel* lblinfo_ = nullptr;
  QMenu* fileMenu_ = nullptr;
  QMenu* mapMenu_ = nullptr;
};

}  // namespace vornel
