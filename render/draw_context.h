#pragma once
// What a layer draws with: the shared map state, the map picture, the
// printer page while a printout is open, and the window's services.
#include <string>

#include "render/surface.h"
#include "settings/map_state.h"

namespace vornel {

// Command availability events (the window keeps the table).
enum class CmdEvent { StartUp, RunStarts, RunEnds, BitmapLoaded, SettingsSavedRangeChanged, PageKeptOpen };

// The window's side of a drawing run. The defaults suit a run without a
// window (tests and the headless renderer).
class RunHooks {
 public:
  virtual ~RunHooks() = default;
  // The status box text (the box is fitted to it).
  virtual void SetStatus(const std::string& utf8) { (void)utf8; }
  // Let the window process pending input (Stop, Esc, repaints).
  virtual void ProcessEvents() {}
  // Whether the settings dialog's beam-heading box is ticked right now.
  virtual bool BeamHeadingBoxTicked(const MapState& s) { return s.Settings.BeamHeadings == 1; }
  virtual void CommandEvent(CmdEvent e) { (void)e; }
  virtual void SetStartCaption(bool running) { (void)running; }
  virtual void LayoutStep() {}
  virtual void ClearDxTexts() {}
  // Page title block and eject question, when printing.
  virtual void PrintCompletion() {}
};

struct DrawContext {
  MapState& s;
  Surface& screen;
  Surface* printer;  // the open printer page, or null
  RunHooks& hooks;
  std::string folder;  // the program's folder (outline files)

  // The printer page while PrintToo is 1.
  Surface* Page() const { return s.PrintToo == 1 ? printer : nullptr; }
};

}  // namespace vornel
