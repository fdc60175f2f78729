#include "rotator/rotator_settings.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "io/files.h"
#include "io/file_ops.h"
#include "core/text.h"

namespace vornel {

namespace {

// Far more than two settings need: anything bigger is not this file.
constexpr size_t kMaxFileSize = 64 * 1024;

}  // namespace

Expected<RotatorSettings> ParseRotatorSettings(std::string_view text) {
  if (text.size() > kMaxFileSize) return Failure("too big for rotator settings");
  if (text.find('\0') != std::string_view::npos) return Failure("not a text file");
  RotatorSettings settings;
  int number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = TrimSpace(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    if (line.empty() || line.front() == '#') continue;
    const std::string where = "line " + std::to_string(number) + ": ";
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return Failure(where + "KEY=VALUE expected");
    const std::string_view key = TrimSpace(line.substr(0, eq));
    const std::string value(TrimSpace(line.substr(eq + 1)));
    if (key == "use") {
      if (value == "yes" || value == "1")
        settings.InUse = true;
      else if (value == "no" || value == "0")
        settings.InUse = false;
      else
        return Failure(where + "use is yes or no");
    } else if (key == "rotator") {
      const Expected<RotatorAddress> address = ParseRotatorAddress(value);
      if (!address) return Failure(where + address.message());
      settings.Address = *address;
    }
  }
  return settings;
}

std::string RotatorSettingsText(const RotatorSettings& settings) {
  return "# The antenna rotator: in use or not, and where it is:\n"
         "# HOST:PORT for rotctld, MODEL:DEVICE for a Hamlib model on a device.\n"
         "use=" +
         std::string(settings.InUse ? "yes" : "no") + "\nrotator=" + RotatorAddressText(settings.Address) + "\n";
}

Expected<RotatorSettings> ReadRotatorSettings(const std::string& folder) {
  const std::string path = JoinPath(folder, kRotatorSettingsFileName);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return RotatorSettings{};
    return Failure(path + ": " + std::strerror(errno));
  }
  if (S_ISREG(st.st_mode) && size_t(st.st_size) > kMaxFileSize) return Failure(path + ": too big for rotator settings");
  const Expected<std::string> text = ReadTextFile(path);
  if (!text) return Failure(path + ": " + text.message());
  Expected<RotatorSettings> settings = ParseRotatorSettings(*text);
  if (!settings) return Failure(path + ": " + settings.message());
  return settings;
}

Status WriteRotatorSettings(const std::string& folder, const RotatorSettings& settings) {
  const std::string path = JoinPath(folder, kRotatorSettingsFileName);
  const std::string text = RotatorSettingsText(settings);
  const Status written = ReplaceFile(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  if (!written) return Failure("cannot write " + path + ": " + written.message);
  return {};
}

}  // namespace vornel
