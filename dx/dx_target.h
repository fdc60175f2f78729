#pragma once
// What names a DX station where one text is typed (the renderer's --dx,
// the toolbar's locator box): a locator, a prefix of the prefix list or a
// call sign, and the readout for it.
#include <string>
#include <string_view>
#include <vector>

#include "core/status.h"
#include "dx/call_sign.h"
#include "dx/country_file.h"
#include "dx/dx_info.h"
#include "dx/prefix_db.h"

namespace vornel {

struct DxTarget {
  enum class Kind { Locator, Prefix, Call };
  Kind kind = Kind::Locator;
  double lat = 0, lon = 0;  // degrees, east positive
  PrefixRecord record;      // Kind::Prefix: the list's record
  CallCountry call;         // Kind::Call: the call and its country's data
  std::string country;      // Kind::Call: the country's name (UTF-8)
};

// In this order: a six-character locator, a prefix of `prefixes` (letter
// case and blanks aside), a call sign of a country of `countries`. Either
// list may be null (not there). The failure says why the text names none.
Expected<DxTarget> ResolveDxTarget(std::string_view text, const std::vector<PrefixRecord>* prefixes,
                                   const CountryFile* countries);

// The DX readout: position, distance and bearing as the status box shows
// them; for a prefix its place name, for a call its country with the CQ
// and ITU zone ("Hawaii, CQ 31, ITU 61"); then the long path on a line of
// its own ("Long path: 32261 Km / 227°").
std::string DxTargetReadout(const DxHome& home, const DxTarget& target);

// The name line of a call's readout.
std::string CallCountryLine(const DxTarget& target);

}  // namespace vornel
