#pragma once
// Where the program finds its map data and keeps its settings. Every front
// end (the window, vornel-render) asks here, so they agree:
// - `--folder DIR`: DIR for everything.
// - A folder holding the program with its map data beside it (a build tree,
//   a portable copy): that folder for everything.
// - An installed program (PREFIX/bin, its data in PREFIX/share/vornel): the
//   data from there, the settings per user in $XDG_CONFIG_HOME/vornel
//   (~/.config/vornel when unset); nothing is written beside the program.
#include <string>

#include "core/status.h"

namespace vornel {

struct ProgramPlaces {
  // Outline files, "prefix.dat" and the other map data; read only.
  std::string dataFolder;
  // "VRN.SET", "pfx.tmp" and every other file the program keeps between
  // runs. May not exist yet: MakeSettingsFolder makes it.
  std::string settingsFolder;
  // The manual as a web page, or empty when it is not installed.
  std::string manual;
  // The data come from PREFIX/share/vornel, the settings from the user's
  // settings folder.
  bool installed = false;
};

// What the places are decided from: the program's folder, the --folder
// option (empty: not given) and the environment. Tests fill it in.
struct PlaceInputs {
  std::string programFolder;
  std::string folderOption;
  std::string xdgConfigHome;  // $XDG_CONFIG_HOME, empty when unset
  std::string home;           // $HOME; a front end with another source may fill it in
};

// An installed program lives in PREFIX/bin (its helpers in
// PREFIX/lib/vornel); these folders are relative to PREFIX.
inline constexpr const char* kInstalledDataFolder = "share/vornel";
inline constexpr const char* kInstalledManualFolder = "share/doc/vornel";
inline constexpr const char* kInstalledHelperFolder = "lib/vornel";
// The manual's web page, in the program's folder or installed.
inline constexpr const char* kManualPage = "vornel.html";
// The renderer of PDF pages, beside vornel-render or installed.
inline constexpr const char* kPdfRenderer = "vornel-render-pdf";

ProgramPlaces DecidePlaces(const PlaceInputs& in);

// Whether a program in `programFolder` is installed: no map data beside it,
// and PREFIX/share/vornel there (whatever --folder says).
bool IsInstalledProgram(const std::string& programFolder);

// The folder of the running executable ("." when it cannot be told).
std::string ExecutableFolder();
// The inputs of this process: its executable's folder, `folderOption` and
// its environment.
PlaceInputs ProcessPlaceInputs(const std::string& folderOption);

// Makes the user's settings folder of an installed program (and its
// parents) when missing, private to the user; fails with the reason when it
// cannot be made. Other settings folders are left as they are.
Status MakeSettingsFolder(const ProgramPlaces& places);

// The PDF renderer for a program in `programFolder`: beside it, else where
// an installed program keeps its helpers.
std::string PdfRendererPath(const std::string& programFolder);

}  // namespace vornel
