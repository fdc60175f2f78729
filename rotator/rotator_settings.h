#pragma once
// The rotator of the per-user settings: whether one is in use and where it
// is. Kept as key=value lines in "rotator.conf" beside the settings file,
// whose record has no room for it.
#include <string>
#include <string_view>

#include "core/status.h"
#include "rotator/rotator_address.h"

namespace vornel {

inline constexpr const char* kRotatorSettingsFileName = "rotator.conf";

struct RotatorSettings {
  bool InUse = false;
  RotatorAddress Address{kRotatorModelNetwork, "localhost:4533"};  // rotctld's own default
  bool operator==(const RotatorSettings&) const = default;
};

// The file's text: "use=yes|no" and "rotator=ADDRESS" lines; blank lines,
// "#" comments and keys of other versions are passed over, a key left out
// keeps its default. Fails, naming the line, on a line that is not
// key=value or a value that does not read.
Expected<RotatorSettings> ParseRotatorSettings(std::string_view text);
std::string RotatorSettingsText(const RotatorSettings& settings);

// The folder's "rotator.conf"; the defaults when there is none.
Expected<RotatorSettings> ReadRotatorSettings(const std::string& folder);
// Replaces the folder's "rotator.conf" whole, or leaves it as it was.
Status WriteRotatorSettings(const std::string& folder, const RotatorSettings& settings);

}  // namespace vornel
