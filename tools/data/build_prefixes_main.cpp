// vornel-build-prefixes: writes "prefix.dat" from the DXCC country file.
#include <cstdio>
#include <cstring>
#include <string>

#include "io/field_reader.h"
#include "tools/data/prefixes.h"
#include "io/file_ops.h"
#include "io/files.h"

using namespace vornel;
using namespace vornel::data;

namespace {
int Usage() {
  std::fprintf(stderr,
               "usage: vornel-build-prefixes [--cty FILE] --out FILE\n"
               "  --cty FILE  the DXCC country file (default %s)\n"
               "  --out FILE  the prefix list to write, normally prefix.dat in the program's folder\n",
               kDebianCtyPath);
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  std::string cty = kDebianCtyPath, out;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--cty") && i + 1 < argc) cty = argv[++i];
    else if (!std::strcmp(argv[i], "--out") && i + 1 < argc) out = argv[++i];
    else return Usage();
  }
  if (out.empty()) return Usage();

  const Expected<std::string> text = ReadTextFile(cty);
  if (!text) {
    std::fprintf(stderr, "vornel-build-prefixes: cannot read %s (Debian package hamradio-files)\n", cty.c_str());
    return 1;
  }
  std::vector<CtyEntity> entities;
  if (const Status parsed = ParseCty(*text, entities); !parsed) {
    std::fprintf(stderr, "vornel-build-prefixes: %s: %s\n", cty.c_str(), parsed.message.c_str());
    return 1;
  }
  if (entities.empty()) {
    std::fprintf(stderr, "vornel-build-prefixes: %s holds no entities\n", cty.c_str());
    return 1;
  }
  const std::vector<PrefixLine> lines = BuildPrefixLines(entities);
  const std::string body = FormatPrefixFile(lines);
  if (const Status written = vornel::ReplaceFile(out, reinterpret_cast<const uint8_t*>(body.data()), body.size());
      !written) {
    std::fprintf(stderr, "vornel-build-prefixes: cannot write %s: %s\n", out.c_str(), written.message.c_str());
    return 1;
  }
  std::printf("%s: %zu prefixes of %zu entities\n", out.c_str(), lines.size(), entities.size());
  return 0;
}
