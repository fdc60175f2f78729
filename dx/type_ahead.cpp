#include "dx/type_ahead.h"

#include "dx/ansi_text.h"

namespace vornel {

namespace {

char32_t Fold(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  return c;
}

bool BeginsWith(std::string_view entry, const std::u32string& folded) {
  const std::u32string e = Utf8ToUnicode(entry);
  if (e.size() < folded.size()) return false;
  for (size_t i = 0; i < folded.size(); ++i)
    if (Fold(e[i]) != folded[i]) return false;
  return true;
}

}  // namespace

bool IsTypeAheadChar(char32_t c) {
  if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) return true;
  switch (c) {
    case U' ':
    case U'.':
    case U'/':  // the list holds prefixes such as 3D2/c
    case 0xB4:  // ´
    case 0xE5:  // å
    case 0xE4:  // ä
    case 0xF6:  // ö
    case 0xC5:  // Å
    case 0xC4:  // Ä
    case 0xD6:  // Ö
      return true;
    default:
      return false;
  }
}

int FindPrefixEntry(const std::vector<std::string>& entries, std::string_view text) {
  std::u32string folded = Utf8ToUnicode(text);
  for (char32_t& c : folded) c = Fold(c);
  for (size_t i = 0; i < entries.size(); ++i)
    if (BeginsWith(entries[i], folded)) return static_cast<int>(i);
  return -1;
}

TypeAheadStep TypeAhead(const std::vector<std::string>& entries, const TypeAheadState& state, char32_t key) {
  TypeAheadStep step;
  step.typed = state.typed;
  step.selected = state.selected;
  std::u32string typed = Utf8ToUnicode(state.typed);

  switch (key) {
    case kKeyBackspace:
      step.swallow = true;
      if (!typed.empty()) {
        typed.pop_back();
        step.typed = UnicodeToUtf8(typed);
      } else if (!entries.empty()) {
        step.selected = 0;
        step.choose = true;
      }
      return step;
    case kKeyEscape:
      step.swallow = true;
      step.typed.clear();
      return step;
    case kKeyEnter:
      step.swallow = true;
      step.typed.clear();
      step.choose = state.selected >= 0 && state.selected < static_cast<int>(entries.size());
      return step;
    default:
      break;
  }

  if (IsTypeAheadChar(key)) {
    typed += key;
    step.swallow = true;
  }
  // Nothing typed searches nothing: a stray character keeps the selection.
  if (!typed.empty()) {
    const int found = FindPrefixEntry(entries, UnicodeToUtf8(typed));
    if (found < 0) typed.pop_back();
    else step.selected = found;
  }
  step.typed = UnicodeToUtf8(typed);
  step.status = step.typed;
  return step;
}

}  // namespace vornel
