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
  step.Typed = state.Typed;
  step.Selected = state.Selected;
  std::u32string typed = Utf8ToUnicode(state.Typed);

  switch (key) {
    case kKeyBackspace:
      step.Swallow = true;
      if (!typed.empty()) {
        typed.pop_back();
        step.Typed = UnicodeToUtf8(typed);
      } else if (!entries.empty()) {
        step.Selected = 0;
        step.Choose = true;
      }
      return step;
    case kKeyEscape:
      step.Swallow = true;
      step.Typed.clear();
      return step;
    case kKeyEnter:
      step.Swallow = true;
      step.Typed.clear();
      step.Choose = state.Selected >= 0 && state.Selected < static_cast<int>(entries.size());
      return step;
    default:
      break;
  }

  if (IsTypeAheadChar(key)) {
    typed += key;
    step.Swallow = true;
  }
  // Nothing typed searches nothing: a stray character keeps the selection.
  if (!typed.empty()) {
    const int found = FindPrefixEntry(entries, UnicodeToUtf8(typed));
    if (found < 0) typed.pop_back();
    else step.Selected = found;
  }
  step.Typed = UnicodeToUtf8(typed);
  step.Status = step.Typed;
  return step;
}

}  // namespace vornel
