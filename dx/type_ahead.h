#pragma once
// Type-ahead search in the prefix list: the characters typed into the list
// select the first entry that begins with them.
#include <string>
#include <string_view>
#include <vector>

namespace vornel {

constexpr char32_t kKeyBackspace = 8;
constexpr char32_t kKeyEnter = 13;
constexpr char32_t kKeyEscape = 27;

struct TypeAheadState {
  std::string typed;  // the characters typed so far (UTF-8)
  int selected = -1;  // the list's selection, -1 for none
};

// What one key does to the list.
struct TypeAheadStep {
  std::string typed;
  int selected = -1;
  // The key does not reach the list's text field.
  bool swallow = false;
  // The entry `selected` counts as chosen: read its record, draw its path
  // and show its readout.
  bool choose = false;
  // The status box's new text (empty clears it); a choice writes its
  // readout over it.
  std::string status;
};

// Letters, figures, the blank, '.', '/', and the code-page characters
// ´ å ä ö Å Ä Ö extend the typed text.
bool IsTypeAheadChar(char32_t c);

// The first entry (UTF-8) that begins with `text`, letter case ignored
// (ASCII and Latin-1 letters); -1 when none does. Every entry begins with
// an empty text.
int FindPrefixEntry(const std::vector<std::string>& entries, std::string_view text);

// One typed character `key` (a Unicode character, or one of the key codes
// above) in the list `entries`:
// - Backspace drops the last typed character; with nothing typed it chooses
//   the first entry.
// - Esc forgets the typed text; Enter forgets it and chooses the selection.
// - A type-ahead character is appended, another character goes to the text
//   field; then the typed text selects the first entry that begins with it,
//   and a character that no entry continues with is dropped at once.
// The status box shows the typed text after a search and is cleared by
// Backspace, Esc and Enter.
TypeAheadStep TypeAhead(const std::vector<std::string>& entries, const TypeAheadState& state, char32_t key);

}  // namespace vornel
