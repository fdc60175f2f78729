#pragma once
// What a layer draws with: the shared map state, the map picture, the
// printer page while a printout is open, and the window's services.
#include <chrono>
#include <string>
#include <utility>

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
  // The drawing run is entering the named step ("Rim", "Outlines",
  // "Legend", ...; "" when it is done). For timing and diagnostics.
  virtual void Phase(const char* name) { (void)name; }
};

struct DrawContext {
  DrawContext(MapState& state, Surface& screenSurface, Surface* page, RunHooks& runHooks,
              std::string programFolder)
      : s(state), screen(screenSurface), printer(page), hooks(runHooks), folder(std::move(programFolder)) {}

  MapState& s;
  Surface& screen;
  Surface* printer;  // the open printer page, or null
  RunHooks& hooks;
  std::string folder;  // the program's folder (outline files)

  // The printer page while PrintToo is 1.
  Surface* Page() const { return s.PrintToo == 1 ? printer : nullptr; }

  // Layers report progress and yield through these two: the status box is
  // touched only when its text changes, and the window's event pass is
  // skipped when the last one was moments ago, so checkpoints stay cheap.
  void Status(const std::string& text) {
    if (text == lastStatus_) return;
    lastStatus_ = text;
    hooks.SetStatus(text);
  }
  // Empties the status box (whatever the last text was).
  void ClearStatus() {
    lastStatus_.clear();
    hooks.SetStatus("");
  }
  void ProcessEvents() {
    auto now = std::chrono::steady_clock::now();
    if (now - lastEvents_ < std::chrono::milliseconds(2)) return;
    lastEvents_ = now;
    hooks.ProcessEvents();
  }

 private:
  std::string lastStatus_;
  std::chrono::steady_clock::time_point lastEvents_{};
};

}  // namespace vornel
