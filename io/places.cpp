#include "io/places.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vornel {
namespace fs = std::filesystem;

namespace {

bool IsFolder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

bool IsFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// A folder holds map data when it holds an outline file or the prefix list.
bool HoldsMapData(const fs::path& folder) {
  for (const char* name : {"mapper.pnt", "coast.pnt", "prefix.dat"})
    if (IsFile(folder / name)) return true;
  return false;
}

std::string Normal(const fs::path& p) { return p.lexically_normal().string(); }

// Without a trailing separator, so that file names join to it plainly.
std::string Folder(const fs::path& p) {
  std::string s = Normal(p);
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// PREFIX of a program in PREFIX/bin, or of a helper in PREFIX/lib/vornel.
fs::path InstallPrefix(const fs::path& program) {
  const fs::path p = Folder(program);
  if (p.filename() == "vornel" && p.parent_path().filename() == "lib") return p.parent_path().parent_path();
  return p.parent_path();
}

}  // namespace

ProgramPlaces DecidePlaces(const PlaceInputs& in) {
  ProgramPlaces places;
  const fs::path program = in.programFolder.empty() ? fs::path(".") : fs::path(in.programFolder);
  const fs::path prefix = InstallPrefix(program);
  const fs::path installedData = prefix / kInstalledDataFolder;
  const fs::path portableManual = program / kManualPage;
  const fs::path installedManual = prefix / kInstalledManualFolder / kManualPage;
  places.manual = IsFile(portableManual)    ? Normal(portableManual)
                  : IsFile(installedManual) ? Normal(installedManual)
                                            : std::string();
  if (!in.folderOption.empty()) {
    places.dataFolder = places.settingsFolder = Folder(in.folderOption);
    return places;
  }
  if (!IsInstalledProgram(program.string())) {
    places.dataFolder = places.settingsFolder = Folder(program);
    return places;
  }
  places.installed = true;
  places.dataFolder = Folder(installedData);
  // Only an absolute $XDG_CONFIG_HOME counts; a relative one is ignored.
  const fs::path config = !in.xdgConfigHome.empty() && in.xdgConfigHome.front() == '/'
                              ? fs::path(in.xdgConfigHome)
                              : fs::path(in.home.empty() ? std::string("/") : in.home) / ".config";
  places.settingsFolder = Folder(config / "vornel");
  return places;
}

bool IsInstalledProgram(const std::string& programFolder) {
  const fs::path program = programFolder.empty() ? fs::path(".") : fs::path(programFolder);
  return !HoldsMapData(program) && IsFolder(InstallPrefix(program) / kInstalledDataFolder);
}

std::string ExecutableFolder() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

PlaceInputs ProcessPlaceInputs(const std::string& folderOption) {
  PlaceInputs in;
  in.programFolder = ExecutableFolder();
  in.folderOption = folderOption;
  if (const char* x = std::getenv("XDG_CONFIG_HOME")) in.xdgConfigHome = x;
  if (const char* h = std::getenv("HOME")) in.home = h;
  return in;
}

Status MakeSettingsFolder(const ProgramPlaces& places) {
  // Only the user's settings folder is made; a folder given or beside the
  // program is the user's to make.
  const fs::path folder = places.settingsFolder;
  if (!places.installed || IsFolder(folder)) return {};
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!ec && IsFolder(folder)) {
    // Settings are the user's own, as the desktop keeps its settings folders.
    ::chmod(folder.c_str(), 0700);
    return {};
  }
  return Failure("cannot make the settings folder " + folder.string() + ": " + (ec ? ec.message() : "not a folder"));
}

std::string PdfRendererPath(const std::string& programFolder) {
  const fs::path beside = fs::path(programFolder) / kPdfRenderer;
  const fs::path installed = InstallPrefix(programFolder) / kInstalledHelperFolder / kPdfRenderer;
  return Normal(IsFile(beside) || !IsFile(installed) ? beside : installed);
}

}  // namespace vornel
