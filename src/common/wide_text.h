// Small operations on wide text that must behave the same where wchar_t is UTF-16 (Windows) and
// where it is UTF-32 (Linux).
#pragma once

#include <string>

// Orders two texts as sequences of UTF-16 code units (so a character above U+FFFF, written as a
// surrogate pair, sorts below U+E000). Negative, zero or positive like strcmp. A text that is a
// prefix of another comes first.
int compareUtf16(const std::wstring& a, const std::wstring& b);

// True when the texts are equal once the letters A to Z are taken as a to z; every other
// character must match exactly.
bool equalIgnoringAsciiCase(const std::wstring& a, const std::wstring& b);

// UTF-8 <-> wide text. Invalid sequences become U+FFFD, and so does a lone surrogate (among them
// the escaped bytes of file names below) on its way to UTF-8: the bytes are always valid UTF-8.
std::string wideToUtf8(const std::wstring& text);
std::wstring utf8ToWide(const std::string& bytes);

// File names and paths on Linux are bytes, not all of them UTF-8 (a name copied from a Japanese
// Windows medium keeps its Shift_JIS bytes). These two carry a path to wide text and back without
// loss: the UTF-8 in it is decoded, and each byte 0x80..0xFF that does not belong to a valid UTF-8
// sequence becomes the lone surrogate U+DC00 + byte (U+DC80..U+DCFF), reserved for these bytes
// and turned back into the same byte on the way out. A file is thus opened and written under its
// own name; the log and the reports, which go through wideToUtf8, show each such byte as U+FFFD.
// Any other lone surrogate becomes U+FFFD on the way out. (Windows paths are UTF-16 already.)
std::wstring pathBytesToWide(const std::string& bytes);
std::string wideToPathBytes(const std::wstring& text);

// The first and last code point reserved for an escaped byte of a path.
constexpr unsigned kFirstEscapedByte = 0xDC80;
constexpr unsigned kLastEscapedByte = 0xDCFF;
