#pragma once
// Which menu commands are available. Every change of a command's enabled
// state goes through CommandTable, so the rules live in one place; the main
// window only mirrors the table into its menu.
#include <array>
#include <vector>

#include "render/draw_context.h"

namespace vornel {

enum class Cmd {
  Start,      // "&Start" / "&Stop"
  File,       // "&File"
  Save,       // "&Save as bmp"
  LoadBmp,    // "&Load bmp"
  AddPoints,  // "Add &points"
  AddPrefix,  // "Add pre&fix"
  AddText,    // "Add &text"
  AddLines,   // "Add &lines"
  Print,      // "&Print" / "&Eject"
  DxPos,      // "&DX pos"
  Settings,   // "S&ettings"
  Exit,       // "E&xit"
};
inline constexpr int kCmdCount = static_cast<int>(Cmd::Exit) + 1;

struct CmdChanges {
  std::vector<Cmd> on;
  std::vector<Cmd> off;
};

class CommandTable {
 public:
  // Every command starts available; the start-up event then switches off
  // what needs a map.
  CommandTable() { enabled_.fill(true); }

  bool Enabled(Cmd c) const { return enabled_[static_cast<int>(c)]; }
  // Applies the switching of one event.
  void Apply(CmdEvent e);
  // For the cases no event names (leaving the eject state, for instance).
  void Set(Cmd c, bool on) { enabled_[static_cast<int>(c)] = on; }

  // The commands an event switches on and off.
  static CmdChanges ChangesOf(CmdEvent e);

 private:
  std::array<bool, kCmdCount> enabled_{};
};

}  // namespace vornel
