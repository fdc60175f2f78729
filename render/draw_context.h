#pragma once
// What a layer draws with: the settings, the map painter, the run's state,
// its observer and its options, and the program's folder.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "render/map_painter.h"
#include "settings/record.h"

namespace vornel {

// Whether a drawing run (or a line-file reading) is under way. A stop
// request ends it at its next checkpoint.
class RunState {
 public:
  bool Busy() const { return busy_; }
  bool StopRequested() const { return !busy_; }
  void Begin() { busy_ = true; }
  // A stop request, or the end of the work.
  void Stop() { busy_ = false; }

 private:
  bool busy_ = false;
};

// Who watches a run: the status box, the window's event pass, timings. The
// defaults suit a run without a window.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // The status box text.
  virtual void SetStatus(const std::string& utf8) { (void)utf8; }
  // Let the window process pending input (Stop, Esc, repaints).
  virtual void ProcessEvents() {}
  // False when ProcessEvents does nothing (no window): a run then reads no
  // clock for the event pass and flushes nothing early for a repaint.
  virtual bool TakesEvents() const { return true; }
  // The run is entering the named step ("Rim", "Outlines", "Legend", ...;
  // "" when it is done).
  virtual void Phase(const char* name) { (void)name; }

  // The run's milestones: before the picture is wiped; once the surfaces
  // are set up and the run counts as busy; when the page is complete (while
  // printing, before the legend); at the end, stopped or not.
  virtual void RunStarting() {}
  virtual void RunStarted() {}
  virtual void PageComplete() {}
  virtual void RunEnded() {}
};

// Choices a run takes as values.
struct RunOptions {
  // The rim gets its heading numbers (the settings dialog's beam-heading box).
  bool headingNumbers = true;
  // The processors the run shares out (OutlineProjectors); 0: those the
  // process may run on.
  int processors = 0;
};

struct DrawContext {
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  DrawContext(const SettingsRecord& settings, MapPainter& mapPainter, RunState& runState, RunObserver& runObserver,
              RunOptions runOptions, std::string programFolder)
      : set(settings),
        painter(mapPainter),
        run(runState),
        observer(runObserver),
        options(runOptions),
        folder(std::move(programFolder)) {}

  const SettingsRecord& set;
  MapPainter& painter;
  RunState& run;
  RunObserver& observer;
  RunOptions options;
  std::string folder;  // the program's folder (outline files)
  // Time for the event-pass throttle; tests drive it by hand.
  Clock clock = [] { return std::chrono::steady_clock::now(); };

  bool Stopped() const { return run.StopRequested(); }

  // Layers report progress and yield through these two: the status box is
  // touched only when its text changes, and the window's event pass is
  // skipped when the last one was moments ago, so checkpoints stay cheap.
  void Status(const std::string& text) {
    if (text == lastStatus_) return;
    lastStatus_ = text;
    observer.SetStatus(text);
  }
  // Empties the status box (whatever the last text was).
  void ClearStatus() {
    lastStatus_.clear();
    observer.SetStatus("");
  }
  // Whether there is a window whose event pass a checkpoint may run.
  bool TakesEvents() const { return takesEvents_; }
  // True when the window's event pass ran (and may have changed anything).
  static constexpr std::chrono::milliseconds kEventInterval{2};
  bool ProcessEvents() {
    if (!EventsDue()) return false;
    RunEvents();
    return true;
  }
  // ProcessEvents in two steps, for a layer that holds drawing back until
  // an event pass is due: whether it is (then it must run), and the pass.
  // Checkpoints come microseconds apart, so the clock is not read at each:
  // after a reading, the next one waits for half the checkpoints that the
  // rest of the interval would take at the pace since the last pass (at
  // most kMaxSkipped), which makes a few dozen readings a pass.
  static constexpr int64_t kMaxSkipped = 64;
  bool EventsDue() {
    if (!takesEvents_) return false;
    ++checks_;
    if (skipped_ > 0) {
      --skipped_;
      return false;
    }
    const auto now = clock();
    const auto since = now - lastEvents_;
    if (since >= kEventInterval) {
      lastEvents_ = now;
      checks_ = 0;
      return true;
    }
    const int64_t ns = std::chrono::nanoseconds(since).count();
    const int64_t left = std::chrono::nanoseconds(kEventInterval - since).count();
    skipped_ = ns > 0 ? std::min(kMaxSkipped, left * checks_ / ns / 2) : 0;
    return false;
  }
  void RunEvents() {
    painter.Flush();  // the window shows what is drawn so far
    observer.ProcessEvents();
  }

 private:
  bool takesEvents_ = observer.TakesEvents();
  std::string lastStatus_;
  std::chrono::steady_clock::time_point lastEvents_{};
  int64_t checks_ = 0;   // since the last pass
  int64_t skipped_ = 0;  // checkpoints left before the clock is read again
};

}  // namespace vornel
