// vornel-default-settings FOLDER: writes the default "VRN.SET" into FOLDER,
// for benchmarks that run the programs on the default map.
#include <cstdio>
#include <string>

#include "settings/record.h"
#include "io/files.h"
#include "settings/settings_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: vornel-default-settings FOLDER\n", stderr);
    return 2;
  }
  const std::string path = vornel::JoinPath(argv[1], vornel::kSettingsFileName);
  if (const vornel::Status s = vornel::WriteRecordFile(path, vornel::SettingsRecord{}); !s) {
    std::fprintf(stderr, "vornel-default-settings: cannot write %s: %s\n", path.c_str(), s.message.c_str());
    return 1;
  }
  return 0;
}
