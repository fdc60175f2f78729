#pragma once
// The headless renderer's own engine: the drawing run on a RasterSurface,
// the picture written by the fast PNG writer. No Qt anywhere.
#include <string>
#include <vector>

namespace vornel {

struct RasterRenderResult {
  int status = 0;  // 0 done, 1 the image could not be written, 2 bad input
  std::string error;
  // "name ms" lines of --timings, the total last.
  std::vector<std::pair<std::string, double>> steps;
};

// Draws the map of `folder` (its "VRN.SET" and outline files) and writes
// it to the PNG file `out`.
RasterRenderResult RenderWithRaster(const std::string& folder, const std::string& out);

}  // namespace vornel
