// vornel-render [--folder DIR] [--out FILE] [--engine raster|qt] [--timings]
// Draws the map of DIR's "VRN.SET" and outline files, as "&Start" does, into
// a PNG or BMP image. Exit status: 0 done, 1 the image could not be
// written, 2 bad arguments or a missing or damaged settings file or folder.
//
// This program links no Qt: a PNG is drawn and written by the raster
// engine. The Qt engine (--engine qt, and BMP files) is the program
// vornel-render-qt beside it, which this one hands the work to.
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tools/render/raster_render.h"

using namespace vornel;

namespace {

const char* const kUsage = "usage: vornel-render [--folder DIR] [--out FILE] [--engine raster|qt] [--timings]\n";

int Fail(const std::string& message, int status) {
  std::fprintf(stderr, "vornel-render: %s\n", message.c_str());
  return status;
}

std::filesystem::path ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path(ec) : exe.parent_path();
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  // The picture's few large buffers come from the heap and stay with it:
  // mapping and unmapping them each time (and the page table flushes on
  // every thread that go with it) costs more than all the small drawing.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  std::string folder, out = "map.png", engine = "raster";
  bool timings = false;
  std::vector<std::string> passOn;  // the arguments for the Qt engine
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--folder" || a == "--out" || a == "--engine") && i + 1 < argc) {
      const std::string v = argv[++i];
      if (a == "--engine") {
        if (v != "raster" && v != "qt") {
          std::fputs(kUsage, stderr);
          return Fail("unknown engine: " + v + " (raster or qt)", 2);
        }
        engine = v;
        continue;
      }
      (a == "--folder" ? folder : out) = v;
      passOn.push_back(a);
      passOn.push_back(v);
    } else if (a == "--timings") {
      timings = true;
      passOn.push_back(a);
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      std::fputs(kUsage, stderr);
      return Fail("unknown or incomplete argument: " + a, 2);
    }
  }
  if (folder.empty()) folder = ProgramFolder().string();

  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return Fail("no such folder: " + folder, 2);
  const std::string suffix = Lower(std::filesystem::path(out).extension().string());
  if (suffix != ".png" && suffix != ".bmp") return Fail("the output file must end in .png or .bmp: " + out, 2);

  if (engine == "qt" || suffix == ".bmp") {
    const std::string qt = (ProgramFolder() / "vornel-render-qt").string();
    std::vector<char*> args;
    args.push_back(const_cast<char*>(qt.c_str()));
    for (std::string& s : passOn) args.push_back(s.data());
    args.push_back(nullptr);
    std::fflush(nullptr);
    execv(qt.c_str(), args.data());
    return Fail("cannot start " + qt + ": " + std::strerror(errno), 2);
  }

  std::filesystem::path dir = std::filesystem::absolute(folder, ec).lexically_normal();
  std::string folderPath = dir.string();
  while (folderPath.size() > 1 && folderPath.back() == '/') folderPath.pop_back();
  const RasterRenderResult r = RenderWithRaster(folderPath, out);
  if (r.status != 0) return Fail(r.error, r.status);
  if (timings)
    for (const auto& [name, ms] : r.steps) std::printf("%-16s %8.1f ms\n", name.c_str(), ms);
  return 0;
}
