#pragma once
// A per-user record of the faces fontconfig chose for the map's text, with
// what the choice depended on: fontconfig's version, the environment that
// steers it, and the state of every file and folder it read or would read
// (its configuration, font folders and caches, the faces themselves). A
// run whose record still holds takes the faces from it instead of reading
// fontconfig's configuration again, which costs far more than drawing a
// map's text. Plain C++; fontconfig itself stays in raster_font.cpp.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "render/raster_font.h"

namespace vornel {

// Both faces of the map's text.
struct FontMatches {
  FontMatch regular, bold;
  bool operator==(const FontMatches&) const = default;
};

// The state of a path as one word: "-" when nothing is there, else its
// kind, size, change times and inode, so that any change to it shows.
std::string PathStamp(const std::string& path);

// The environment fontconfig's choice depends on: "NAME=value" for each
// variable set, "NAME" for each one unset, in a fixed order.
std::vector<std::string> FontEnvironment();

struct FontCacheRecord {
  int fontconfigVersion = 0;
  std::vector<std::string> environment;
  std::vector<std::pair<std::string, std::string>> stamps;  // path, PathStamp
  FontMatches matches;
};

std::string FontCacheText(const FontCacheRecord& record);
// The record of a text FontCacheText made; nullopt for anything else (a
// damaged, foreign or older file), which is then made anew.
std::optional<FontCacheRecord> ParseFontCache(std::string_view text);
// True when fontconfig's version, the environment and every stamp are
// still what the record says.
bool StillHolds(const FontCacheRecord& record, int fontconfigVersion);

// The record's file: $XDG_CACHE_HOME/vornel/fonts, else
// $HOME/.cache/vornel/fonts; empty without either.
std::string FontCachePath();

// What `resolve` gives, taken from the record at `path` while it holds.
// Otherwise `resolve` runs, adds the paths its answer depends on to
// `watched`, and a new record is written (through the one safe write; a
// record that cannot be written only means the next run resolves again).
// An empty `path` always resolves.
using FontResolver = std::function<FontMatches(std::vector<std::string>& watched)>;
FontMatches CachedFontMatches(const std::string& path, int fontconfigVersion, const FontResolver& resolve);

}  // namespace vornel
