#pragma once
// The country of a call sign by the country file's rules.
#include <string>
#include <string_view>

#include "dx/country_file.h"

namespace vornel {

struct CallCountry {
  bool found = false;
  int country = -1;   // index into CountryFile::Countries()
  CountryData data;   // zones, continent, position and time offset of the call
  std::string call;   // the call as read: capitals, no blanks
  std::string entry;  // what matched: "=CALL" for an exact call, else the prefix
  std::string error;  // why there is no country
};

// The call sign's country, letter case ignored:
// - the whole call as an exact call of the file first;
// - the parts after the first that say how the station operates (P, M,
//   QRP, A) are left aside, and so is a single call-area digit, which
//   keeps the country and takes the zones of that area within it when the
//   file has them (K1ABC/6 is in the USA, in CQ zone 3); /MM and /AM
//   (maritime and aeronautical mobile) have no country;
// - what is left is looked up as an exact call again, then a call with a
//   "/" takes its shortest part (the first of equals) as the prefix:
//   DL/K1ABC is in Germany, K1ABC/KH6 in Hawaii;
// - that part, or the call, by the longest prefix of the file it begins with.
CallCountry ResolveCall(const CountryFile& file, std::string_view call);

// A text shaped like a call sign: letters and figures in parts between
// '/', the longest part holding a figure and ending in a letter. A short
// locator (JO65) or a bare prefix (DL) is none.
bool LooksLikeCall(std::string_view text);

}  // namespace vornel
