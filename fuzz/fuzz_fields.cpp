// The comma-field reader on any text: it ends, every field it promises is
// there, numbers are finite, and line counts only go up.
#include <cmath>
#include <cstdint>
#include <string>

#include "io/field_reader.h"
#include "fuzz/fuzz_util.h"

using namespace vornel;
using vornel::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t lineEnds = 0;
  for (char c : text) lineEnds += c == '\n' || c == '\r';
  // The input's first byte chooses which fields are read as numbers.
  const unsigned pattern = size ? data[0] : 0;
  FieldReader reader(text);
  size_t fields = 0;
  int line = 1;
  while (!reader.AtEnd()) {
    Check(++fields <= size + 1, "more fields than characters: no progress");
    if (pattern >> (fields % 8) & 1) {
      double v = 1;
      if (reader.ReadNumber(v)) Check(std::isfinite(v), "a number that is not finite");
      else Check(v == 0, "a rejected number is not 0");
    } else {
      std::string f;
      Check(reader.ReadText(f), "a field promised by AtEnd is missing");
      Check(f.size() <= size, "a field longer than the text");
    }
    Check(reader.Line() >= line, "the line number went back");
    line = reader.Line();
  }
  Check(static_cast<size_t>(reader.Line()) <= lineEnds + 1, "more lines than line ends");
  std::string f;
  Check(!reader.ReadText(f), "a field after the end");
  return 0;
}
