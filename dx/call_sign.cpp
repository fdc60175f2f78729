#include "dx/call_sign.h"

#include <algorithm>
#include <vector>

namespace vornel {

namespace {

// Longer texts are no call signs (the longest special calls have about 12
// characters, a portable one a few more).
constexpr size_t kMaxCallChars = 24;

bool IsOperationSuffix(std::string_view part) {
  return part == "P" || part == "M" || part == "QRP" || part == "A";
}

bool IsAreaDigit(std::string_view part) { return part.size() == 1 && part[0] >= '0' && part[0] <= '9'; }

std::string Join(const std::vector<std::string_view>& parts) {
  std::string out;
  for (std::string_view p : parts) {
    if (!out.empty()) out += '/';
    out += p;
  }
  return out;
}

CallCountry& Take(CallCountry& r, const CountryAlias& alias) {
  r.found = true;
  r.country = alias.country;
  r.data = alias.data;
  r.entry = (alias.exactCall ? "=" : "") + alias.text;
  r.error.clear();
  return r;
}

}  // namespace

CallCountry ResolveCall(const CountryFile& file, std::string_view call) {
  CallCountry r;
  while (!call.empty() && (call.front() == ' ' || call.front() == '\t')) call.remove_prefix(1);
  while (!call.empty() && (call.back() == ' ' || call.back() == '\t')) call.remove_suffix(1);
  for (char c : call) r.call += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  if (r.call.empty()) {
    r.error = "no call sign";
    return r;
  }
  const bool callChars = std::all_of(r.call.begin(), r.call.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/';
  });
  if (!callChars || r.call.size() > kMaxCallChars) {
    r.error = "not a call sign: only letters, figures and '/' (at most " + std::to_string(kMaxCallChars) +
              " characters)";
    return r;
  }
  if (const CountryAlias* exact = file.FindExactCall(r.call)) return Take(r, *exact);

  // The parts are views of this copy: `r` is replaced as it is filled in.
  const std::string upper = r.call;
  std::vector<std::string_view> parts;
  for (std::string_view rest = upper;;) {
    const size_t slash = rest.find('/');
    parts.push_back(rest.substr(0, slash));
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  if (std::any_of(parts.begin(), parts.end(), [](std::string_view p) { return p.empty(); })) {
    r.error = "not a call sign: an empty part between '/'";
    return r;
  }

  // The first part is always a call or a prefix ("M/K1ABC" is in England).
  char area = 0;
  std::vector<std::string_view> kept{parts.front()};
  for (size_t i = 1; i < parts.size(); ++i) {
    const std::string_view p = parts[i];
    if (p == "MM" || p == "AM") {
      r.error = r.call + ": /" + std::string(p) + " is " + (p == "MM" ? "maritime" : "aeronautical") +
                " mobile, in no country";
      return r;
    }
    if (IsAreaDigit(p)) area = p[0];
    else if (!IsOperationSuffix(p)) kept.push_back(p);
  }
  const std::string base = Join(kept);
  if (kept.size() != parts.size())
    if (const CountryAlias* exact = file.FindExactCall(base)) return Take(r, *exact);

  std::string_view prefixPart = kept.front();
  for (std::string_view p : kept)
    if (p.size() < prefixPart.size()) prefixPart = p;
  const CountryAlias* match = file.LongestPrefix(prefixPart);
  if (!match) {
    r.error = r.call + ": no prefix of the country file begins " + std::string(prefixPart);
    return r;
  }
  Take(r, *match);

  // A call-area digit after a lone call: the same call in that area may
  // have zones of its own (K1ABC/6 as K6ABC); the country stays.
  if (area && kept.size() == 1) {
    std::string moved(kept.front());
    const size_t digit = moved.find_last_of("0123456789");
    if (digit != std::string::npos && digit > 0) {
      moved[digit] = area;
      const CountryAlias* there = file.LongestPrefix(moved);
      if (there && there->country == match->country) {
        r.data = there->data;
        r.entry = there->text;
      }
    }
  }
  return r;
}

bool LooksLikeCall(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty() || text.size() > kMaxCallChars) return false;
  std::string_view longest;
  for (std::string_view rest = text;;) {
    const size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    const bool callChars = std::all_of(part.begin(), part.end(), [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
    if (part.empty() || !callChars) return false;
    if (part.size() > longest.size()) longest = part;
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  const char last = longest.back();
  return longest.find_first_of("0123456789") != std::string_view::npos && !(last >= '0' && last <= '9');
}

}  // namespace vornel
