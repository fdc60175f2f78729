// The record of the faces fontconfig chose, as any bytes in its place:
// refused or read, and a record read is written back to a text that reads
// as the same record.
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_util.h"
#include "render/font_match_cache.h"

using namespace vornel;
using vornel::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<FontCacheRecord> r = ParseFontCache(text);
  if (!r) return 0;
  const std::optional<FontCacheRecord> back = ParseFontCache(FontCacheText(*r));
  Check(back.has_value(), "a record read is not read back once written");
  Check(back->fontconfigVersion == r->fontconfigVersion && back->environment == r->environment &&
            back->stamps == r->stamps && back->matches == r->matches,
        "a record reads back otherwise");
  // Stamps name paths of the machine: looking them up must not fail either.
  (void)StillHolds(*r, r->fontconfigVersion);
  return 0;
}
