#pragma once
// The menu commands: what they are called, where they sit, and when they
// are available. Every change of a command's enabled state goes through
// CommandTable, so the rules live in one place; the main window builds its
// menu from kCommands and mirrors the table into it.
#include <array>
#include <vector>

namespace vornel {

enum class Cmd {
  Start,      // "&Start" / "&Stop"
  File,       // "&File"
  Save,       // "&Save as bmp"
  LoadBmp,    // "&Load bmp"
  AddPoints,  // "Add &points"
  AddPrefix,  // "Add pre&fix"
  AddText,    // "Add &text"
  AddLines,   // "Add l&ines"
  Print,      // "&Print" / "&Eject"
  DxPos,      // "&DX pos"
  Settings,   // "S&ettings"
  Exit,       // "E&xit"
  // Added after the classic commands, so that none of them moves.
  SavePng,      // "Save as P&NG" (end of "&File")
  Map,          // "&Map": the menu of the map's views and aids
  FitWindow,    // "&Fit to window"
  ActualSize,   // "&Actual size"
  GreyLine,     // "&Grey line"
  ShowLog,      // "Show &log..."
  HeadingList,  // "Beam &headings..."
  Rotator,      // "&Rotator..."
  TurnShort,    // "Turn &short path"
  TurnLong,     // "Turn l&ong path"
};
inline constexpr int kCmdCount = static_cast<int>(Cmd::TurnLong) + 1;

// Where a command sits: on the menu bar, in the "&File" menu or in the
// "&Map" menu.
enum class MenuPlace { Bar, FileMenu, MapMenu };

struct CommandInfo {
  Cmd cmd;
  const char* caption;
  const char* objectName;  // as the rest of the program knows the control
  MenuPlace place;
};

// The menu bar in order ("&File" holds the commands placed in it).
inline constexpr std::array<CommandInfo, kCmdCount> kCommands{{
    {Cmd::Start, "&Start", "mnuStart", MenuPlace::Bar},
    {Cmd::File, "&File", "mnuFile", MenuPlace::Bar},
    {Cmd::Save, "&Save as bmp", "mnuSave", MenuPlace::FileMenu},
    {Cmd::LoadBmp, "&Load bmp", "mnuLoadbmp", MenuPlace::FileMenu},
    {Cmd::AddPoints, "Add &points", "mnupnt", MenuPlace::FileMenu},
    {Cmd::AddPrefix, "Add pre&fix", "mnupfx", MenuPlace::FileMenu},
    // "Add &text": writes the texts of a point file beside their circles.
    {Cmd::AddText, "Add &text", "mnucty", MenuPlace::FileMenu},
    // "Add l&ines": L is "&Load bmp"'s, available at the same time.
    {Cmd::AddLines, "Add l&ines", "mnuline", MenuPlace::FileMenu},
    {Cmd::Print, "&Print", "mnuprint", MenuPlace::Bar},
    {Cmd::DxPos, "&DX pos", "mnudxpos", MenuPlace::Bar},
    {Cmd::Settings, "S&ettings", "mnupref", MenuPlace::Bar},
    {Cmd::Exit, "E&xit", "mnuexit", MenuPlace::Bar},
    {Cmd::SavePng, "Save as P&NG", "mnuSavePng", MenuPlace::FileMenu},
    {Cmd::Map, "&Map", "mnuMap", MenuPlace::Bar},
    {Cmd::FitWindow, "&Fit to window", "mnuFitWindow", MenuPlace::MapMenu},
    {Cmd::ActualSize, "&Actual size", "mnuActualSize", MenuPlace::MapMenu},
    {Cmd::GreyLine, "&Grey line", "mnuGreyLine", MenuPlace::MapMenu},
    {Cmd::ShowLog, "Show &log...", "mnuShowLog", MenuPlace::MapMenu},
    {Cmd::HeadingList, "Beam &headings...", "mnuHeadingList", MenuPlace::MapMenu},
    {Cmd::Rotator, "&Rotator...", "mnuRotator", MenuPlace::MapMenu},
    {Cmd::TurnShort, "Turn &short path", "mnuTurnShort", MenuPlace::MapMenu},
    {Cmd::TurnLong, "Turn l&ong path", "mnuTurnLong", MenuPlace::MapMenu},
}};

// What switches commands on and off.
enum class CmdEvent { StartUp, RunStarts, RunEnds, BitmapLoaded, SettingsSavedRangeChanged, PageKeptOpen, PageEjected };

struct CmdChanges {
  std::vector<Cmd> on;
  std::vector<Cmd> off;
};

class CommandTable {
 public:
  // Every built command starts available; the start-up event then switches
  // off what needs a map.
  CommandTable() { enabled_.fill(true); }

  // A command is available when it is built and its state is on.
  bool Enabled(Cmd c) const { return built_[Index(c)] && enabled_[Index(c)]; }
  // The state the events left, built or not.
  bool SwitchedOn(Cmd c) const { return enabled_[Index(c)]; }
  // Applies the switching of one event.
  void Apply(CmdEvent e);
  // For the cases no event names.
  void Set(Cmd c, bool on) { enabled_[Index(c)] = on; }
  // A command whose handler exists; the others stay unavailable.
  void SetBuilt(Cmd c) { built_[Index(c)] = true; }


  // The commands an event switches on and off.
  static CmdChanges ChangesOf(CmdEvent e);

 private:
  static int Index(Cmd c) { return static_cast<int>(c); }
  std::array<bool, kCmdCount> enabled_{};
  std::array<bool, kCmdCount> built_{};
  // The printed page is kept open: what that switched off stays off,
  // whatever the end of the print run switches on, until it is ejected.
  bool pageHeld_ = false;
};

}  // namespace vornel
