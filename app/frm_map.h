#pragma once
// frmMap: the main window. Start-up, menu bar and command availability,
// the view with its scroll bars, the status box, the layout step, help and
// the mouse readout.
#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/commands.h"
#include "app/layout.h"
#include "app/readout.h"
#include "render/draw_context.h"
#include "render/qt_surface.h"
#include "settings/map_state.h"
#include "settings/settings_file.h"

class QAction;
class QMenu;
class QScrollBar;
class QWheelEvent;

namespace vornel {

class MapChild;
class MapView;
class StatusLabel;
class frmMap;

struct MapWindowOptions {
  // The program's folder (settings, outline files, help). Empty: the
  // executable's folder.
  QString folder;
  // Shows a message box titled "VRN". Empty: a real message box; tests
  // collect the texts instead.
  std::function<void(const QString& text)> message;
  // Whether the exit sequence ends the application.
  bool quitOnExit = true;
};

// The window's side of a drawing run: status box, commands, captions and
// the layout step of this window, and the event loop.
class MapWindowHooks : public RunHooks {
 public:
  explicit MapWindowHooks(frmMap& w) : w_(w) {}
  void SetStatus(const std::string& utf8) override;
  void ProcessEvents() override;
  void CommandEvent(CmdEvent e) override;
  void SetStartCaption(bool running) override;
  void LayoutStep() override;
  void ClearDxTexts() override;
  void PrintCompletion() override;

 private:
  frmMap& w_;
  QElapsedTimer sinceRepaint_;
};

class frmMap : public QMainWindow {
  Q_OBJECT
 public:
  explicit frmMap(MapWindowOptions options = {}, QWidget* parent = nullptr);
  ~frmMap() override;

  MapState& State() { return state_; }
  SettingsFile& SettingsChannel() { return settingsFile_; }
  RunHooks& Hooks() { return hooks_; }
  const QString& Folder() const { return folder_; }
  // The folder as the core's functions take it.
  std::string FolderPath() const { return folder_.toStdString(); }
  // Logical resolution used for every twips conversion of this window.
  double LogicalDpi() const;

  // The status box: everyone writes the status text through this; the box
  // is fitted to the text, multi-line texts show as lines.
  void SetStatus(const QString& text);
  void SetStatus(const std::string& utf8) { SetStatus(QString::fromStdString(utf8)); }
  QString Status() const;

  // Command availability: every change goes through the table.
  const CommandTable& Commands() const { return commands_; }
  void ApplyCommandEvent(CmdEvent e);
  void SetCommandEnabled(Cmd c, bool on);
  QAction* CommandAction(Cmd c) const { return actions_[static_cast<int>(c)]; }

  // "&Start" or "&Stop"; "&Print" or "&Eject".
  void SetStartCaption(bool running);
  bool Running() const { return running_; }
  void SetPrintCaption(bool eject);

  // Fits the view and the scroll bars to the window and the surface and
  // centres the map; sets the caption. Call after the surface changed size.
  void LayoutStep();
  const LayoutResult& LastLayout() const { return layout_; }

  // The map surface's scale, for the readout. Set by the bitmap load (and
  // by the run if it scales otherwise); without it: +-1.2 x MapRadius after
  // a run, +-1.2 x RangeKm before any.
  void SetMapScale(const MapScale& scale);
  // Back to the run's scale; every drawing run starts with this.
  void ClearMapScale();
  MapScale CurrentMapScale() const;

  // The drawing run; "&Start" calls it. By default it draws the map on the
  // map picture; tests may plug in their own.
  void SetDrawRun(std::function<void(frmMap&)> run) { drawRun_ = std::move(run); }
  // The persistent map picture the run draws on and the view shows.
  MapPicture& Picture() { return *picture_; }
  // Puts what has been drawn so far on the screen.
  void RefreshMap();

  // Stores the window geometry (normal state only), closes the files and
  // ends the program. Runs once.
  void ExitSequence();

  // Message box titled "VRN" (or the injected sink).
  void Message(const QString& text);

  // Controls, named as the rest of the program knows them.
  MapView* picMap = nullptr;
  MapChild* picMapChild = nullptr;
  QScrollBar* VScroll1 = nullptr;
  QScrollBar* HScroll1 = nullptr;
  QWidget* piclabel = nullptr;
  StatusLabel* lblinfo = nullptr;
  QAction* mnuStart = nullptr;
  QMenu* mnuFile = nullptr;
  QAction* mnuSave = nullptr;
  QAction* mnuLoadbmp = nullptr;
  QAction* mnupnt = nullptr;
  QAction* mnupfx = nullptr;
  QAction* mnucty = nullptr;
  QAction* mnuline = nullptr;
  QAction* mnuprint = nullptr;
  QAction* mnudxpos = nullptr;
  QAction* mnupref = nullptr;
  QAction* mnuexit = nullptr;

 public slots:
  void mnuStart_Click();
  void mnuSave_Click();
  void mnuLoadbmp_Click();
  void mnupnt_Click();
  void mnupfx_Click();
  void mnucty_Click();
  void mnuline_Click();
  void mnuprint_Click();
  void mnudxpos_Click();
  void mnupref_Click();
  void mnuexit_Click();
  void ShowHelp();
  // A press on the map surface at `pos` (pixels): the mouse readout.
  void MapPressed(QPointF pos);

 protected:
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildMenu();
  void BuildView();
  void Startup();
  void LoadSettingsDialog();
  void LoadToolbar();
  void PlaceWindow();
  void SyncCommands();
  void PlaceSurface(int left, int top);
  void ForwardWheel(QWheelEvent* e);

  MapWindowOptions options_;
  QString folder_;
  MapState state_;
  SettingsFile settingsFile_;
  MapWindowHooks hooks_{*this};
  CommandTable commands_;
  std::array<QAction*, kCmdCount> actions_{};
  LayoutResult layout_;
  bool hasScale_ = false;
  MapScale scale_;
  std::function<void(frmMap&)> drawRun_;
  std::unique_ptr<MapPicture> picture_;
  bool running_ = false;  // the caption of mnuStart is "&Stop"
  bool inRun_ = false;    // the run function has not returned yet
  bool exited_ = false;
};

}  // namespace vornel
