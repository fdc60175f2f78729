// vornel-build-outlines: writes the seven outline files from gmt's
// multi-segment text dumps (gmt coast -M) of shorelines, borders and rivers.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "render/outline_file.h"
#include "settings/settings_file.h"
#include "tools/data/outlines.h"
#include "io/files.h"

using namespace vornel;
using namespace vornel::data;

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: vornel-build-outlines --out DIR [--shores F] [--lakes F] [--borders F]\n"
               "                             [--states F] [--states-within F] [--rivers F]\n"
               "Each F is a multi-segment lon/lat dump of gmt coast -M; options may repeat.\n"
               "  --shores F         land/sea shorelines: coast.pnt, island.pnt (and mapper.pnt)\n"
               "  --lakes F          lake shores: lake.pnt\n"
               "  --borders F        national borders: country.pnt (and mapper.pnt)\n"
               "  --states F         state borders: state.pnt\n"
               "  --states-within F  polygons that state borders must lie in (e.g. the USA)\n"
               "  --rivers F         rivers: river.pnt\n"
               "Only the files whose sources are given are written.\n");
  return 2;
}

bool Load(const std::vector<std::string>& files, std::vector<GeoLine>& stitched, bool stitch,
          bool dropRepeats = false) {
  for (const std::string& file : files) {
    std::vector<GeoLine> pieces;
    if (const Status read = ReadSegmentsFile(file, pieces); !read) {
      std::fprintf(stderr, "vornel-build-outlines: %s\n", read.message.c_str());
      return false;
    }
    if (dropRepeats) DropRepeatedPieces(pieces);
    if (stitch) pieces = StitchPieces(pieces);
    stitched.insert(stitched.end(), pieces.begin(), pieces.end());
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string outDir;
  std::vector<std::string> shores, lakes, borders, states, within, rivers;
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    std::string opt = argv[i];
    std::vector<std::string>* list = nullptr;
    if (opt == "--out" && hasValue) {
      outDir = argv[++i];
      continue;
    }
    if (opt == "--shores") list = &shores;
    else if (opt == "--lakes") list = &lakes;
    else if (opt == "--borders") list = &borders;
    else if (opt == "--states") list = &states;
    else if (opt == "--states-within") list = &within;
    else if (opt == "--rivers") list = &rivers;
    if (!list || !hasValue) return Usage();
    list->push_back(argv[++i]);
  }
  if (outDir.empty()) return Usage();

  OutlineSources src;
  std::vector<GeoLine> area;
  if (!Load(shores, src.Shores, true) || !Load(lakes, src.Lakes, true) ||
      !Load(borders, src.Borders, true, true) || !Load(states, src.States, true, true) ||
      !Load(within, area, false) || !Load(rivers, src.Rivers, true))
    return 1;
  if (!within.empty()) src.States = KeepInside(src.States, PolygonSet(area));

  const OutlineSet set = BuildOutlines(src);
  if (set.OpenShores > 0)
    std::fprintf(stderr, "vornel-build-outlines: warning: %d shorelines did not close (kept as islands)\n",
                 set.OpenShores);

  auto wanted = [&](const std::string& name) {
    if (name == "coast.pnt" || name == "island.pnt") return !shores.empty();
    if (name == "mapper.pnt") return !shores.empty() || !borders.empty();
    if (name == "country.pnt") return !borders.empty();
    if (name == "state.pnt") return !states.empty();
    if (name == "lake.pnt") return !lakes.empty();
    return !rivers.empty();  // river.pnt
  };
  for (const OutlineFileEntry& file : OutlineFiles(set)) {
    if (!wanted(file.Name)) continue;
    const std::string path = JoinPath(outDir, file.Name);
    if (const Status written = WriteOutlineFile(path, *file.Records); !written) {
      std::fprintf(stderr, "vornel-build-outlines: cannot write %s: %s\n", path.c_str(), written.message.c_str());
      return 1;
    }
    size_t lines = 0;
    for (const OutlinePoint& p : *file.Records) lines += p.StartsLine();
    std::printf("%-12s %8zu records %6zu lines\n", file.Name, file.Records->size(), lines);
  }
  return 0;
}
