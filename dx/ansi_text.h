#pragma once
// Texts of the prefix list are 8-bit characters of the Windows ANSI code
// page (1252): one byte per character, so that the fixed-length record
// fields count characters. The windows and readouts work in UTF-8.
#include <string>
#include <string_view>

namespace vornel {

// The Unicode character of one code-page byte. The five bytes that the code
// page leaves undefined stand for themselves.
char32_t AnsiToUnicode(unsigned char c);
// The code-page byte of a character; '?' when the code page lacks it.
unsigned char UnicodeToAnsi(char32_t c);

std::string AnsiToUtf8(std::string_view ansi);
// Malformed UTF-8 bytes become '?'.
std::string Utf8ToAnsi(std::string_view utf8);

// True when `text` is well-formed UTF-8 (plain ASCII included).
bool IsUtf8(std::string_view text);

// Decodes UTF-8 into characters; malformed bytes become U+FFFD.
std::u32string Utf8ToUnicode(std::string_view utf8);
std::string UnicodeToUtf8(std::u32string_view text);

}  // namespace vornel
