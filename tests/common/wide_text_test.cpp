#include "common/wide_text.h"

#include <gtest/gtest.h>

namespace {

TEST(WideTextTest, ordersByUtf16CodeUnits) {
  EXPECT_LT(compareUtf16(L"B.dm", L"a.dm"), 0);
  EXPECT_LT(compareUtf16(L"a.dm", L"ab.dm"), 0);  // '.' sorts before 'b'
  EXPECT_LT(compareUtf16(L"ab", L"abc"), 0);      // a prefix comes first
  EXPECT_EQ(compareUtf16(L"x", L"x"), 0);
  // U+1F600 is the surrogate pair D83D DE00 and sorts below U+FF21 ('Ａ').
  std::wstring astral;
  if (sizeof(wchar_t) == 4) astral.push_back(static_cast<wchar_t>(0x1F600));
  else astral = {static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)};
  EXPECT_LT(compareUtf16(astral, L"\xFF21"), 0);
}

TEST(WideTextTest, ignoresTheCaseOfAsciiLettersOnly) {
  EXPECT_TRUE(equalIgnoringAsciiCase(L"C:\\Data\\", L"c:\\data\\"));
  EXPECT_FALSE(equalIgnoringAsciiCase(L"\xFF21", L"\xFF41"));  // full-width A and a
  EXPECT_FALSE(equalIgnoringAsciiCase(L"abc", L"abcd"));
}

TEST(WideTextTest, utf8RoundTrip) {
  const std::wstring text = L"処理を中止しますか？ a\x00e9";
  EXPECT_EQ(utf8ToWide(wideToUtf8(text)), text);
  EXPECT_EQ(wideToUtf8(L"系"), "\xE7\xB3\xBB");
  EXPECT_EQ(utf8ToWide("a\xFF" "b"), L"a\xFFFD" L"b");
}

// File names on Linux are bytes in whatever encoding wrote them; each row is a name that must come
// back byte for byte, with the wide text it reads as (an escaped byte b as U+DC00 + b).
TEST(WideTextTest, pathBytesComeBackAsTheyWere) {
  struct Case {
    const char* what;
    std::string bytes;
    std::wstring wide;
  };
  const std::wstring sheetJa = L"\u56F3\u90ED.dm";  // 図郭.dm
  const Case cases[] = {
      {"ASCII", "a01.dm", L"a01.dm"},
      {"valid UTF-8 is decoded", "\xE5\x9B\xB3\xE9\x83\xAD.dm", sheetJa},
      // 図郭 in Shift_JIS: 90 7D 8A 73, whose trail bytes are the ASCII letters '}' and 's'.
      {"Shift_JIS", "\x90\x7D\x8A\x73.dm", L"\xDC90}\xDC8As.dm"},
      {"0xFF bytes", "\xFF\xFE.dm", L"\xDCFF\xDCFE.dm"},
      {"a cut-off sequence keeps its bytes", "\xE5\x9B" "a", L"\xDCE5\xDC9B" L"a"},
      {"an overlong form", "\xC0\xAF", L"\xDCC0\xDCAF"},
      // A surrogate written in UTF-8 must not pose as an escaped byte.
      {"an encoded surrogate", "\xED\xB2\x80", L"\xDCED\xDCB2\xDC80"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", L"\xDCF4\xDC90\xDC80\xDC80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pathBytesToWide(c.bytes), c.wide);
    EXPECT_EQ(wideToPathBytes(pathBytesToWide(c.bytes)), c.bytes);
  }
}

// The log and the reports go through wideToUtf8: an escaped byte shows as U+FFFD, and the bytes
// are valid UTF-8 whatever the name held.
TEST(WideTextTest, escapedPathBytesShowAsReplacementCharacters) {
  const std::wstring name = pathBytesToWide("\x90\x7D\x8A\x73.dm");
  EXPECT_EQ(wideToUtf8(name), "\xEF\xBF\xBD}\xEF\xBF\xBDs.dm");
  EXPECT_EQ(utf8ToWide(wideToUtf8(name)), L"\xFFFD}\xFFFDs.dm");
  // A lone surrogate outside the reserved range stands for no byte of a name.
  EXPECT_EQ(wideToPathBytes(std::wstring(1, static_cast<wchar_t>(0xDC41))), "\xEF\xBF\xBD");
  EXPECT_EQ(wideToPathBytes(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
}

}  // namespace
