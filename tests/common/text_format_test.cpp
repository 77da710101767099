/*
 * Checks formatText, which takes a printf-style format in narrow or wide text with typed arguments
 * and returns the formatted string. The tests cover fixed-point numbers rounded from the double's
 * binary value, each conversion, flag, width and precision the program's formats use, wide formats
 * with wide string arguments, and "<?>" printed where an argument is missing or of the wrong kind.
 */
#include "common/text_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Width pads with blanks on the left, so -45.678 fills 14 columns after 7 blanks; '0' pads with
// zeros after the sign and '-' pads on the right, as the last two rows show.
TEST(TextFormatTest, numbersAsTheSystemRendersThem) {
  struct Case {
    const char* format;
    double value;
    const char* expected;
  };
  const Case cases[] = {
      {"%14.3f", -45.678, "       -45.678"},
      {"%14.3f", 0.0004, "         0.000"},
      {"%14.3f", -0.4, "        -0.400"},
      {"%14.3f", 123456789.0125, " 123456789.013"},  // nearest double lies above the half
      {"%12.3f", -12345.6785, "  -12345.678"},  // -12345.678499999... in binary
      {"%.3f", 2.0005, "2.001"},  // 2.00050000000000016... in binary
      {"%.2f", 0.125, "0.12"},    // exactly half: to even, as the C library does
      {"%.2f", -0.375, "-0.38"},
      {"%f", 1.5, "1.500000"},
      {"%08.2f", -3.14159, "-0003.14"},
      {"%-9.1f|", 2.25, "2.2      |"},
  };
  // A failure names both the format and the value it was given.
  for (const Case& c : cases) {
    EXPECT_EQ(formatText(c.format, c.value), c.expected) << c.format << " of " << c.value;
  }
}

// Every conversion, flag, width and precision that the program's formats use (the DM records'
// "%-7.7s", "%4.4s", "%-30.30s", "%-40.40s", "%11s", "%30s"; the log's "%12.3f", "%14.3f", "%d";
// the report's "%.*f", "%.0f" ... "%.3f"), with %c, %u and %i, each as a correctly rounding C
// library prints it.
TEST(TextFormatTest, everyConversionTheProgramUses) {
  struct Case {
    const char* format;
    std::string actual;
    const char* expected;
  };
  // The int minimum is written as -2147483647 - 1, and %d also takes a long long beyond 2^53; %02d
  // pads 5 to "05" but never cuts 123. In "%*d", width 7 right-aligns 5 in seven columns while
  // width -3 left-aligns it in three. Precision cuts strings ("123456" to "1234" under %4.4s), and
  // -0.04 at one digit keeps its minus as "-0.0".
  const Case cases[] = {
      {"%d", formatText("%d|%d", -2147483647 - 1, 0), "-2147483648|0"},
      {"%d long long", formatText("%d", -9007199254740993LL), "-9007199254740993"},
      {"%i", formatText("%i", 42), "42"},
      {"%u", formatText("%u|%u", 0u, 4000000000u), "0|4000000000"},
      {"%02d", formatText("%02d%02d", 5, 12), "0512"},
      {"%02d wider", formatText("%02d|%02d", 123, -1), "123|-1"},
      {"%4d %7d", formatText("%4d|%7d", -7, 1234567), "  -7|1234567"},
      {"%-4d %+d", formatText("%-4d|%+d", 7, 7), "7   |+7"},
      {"%*d", formatText("%*d|%*d|", 7, 5, -3, 5), "      5|5  |"},  // a negative width: '-' 
      {"%c", formatText("%c%c", 'M', '1'), "M1"},
      {"%3c %-3c", formatText("%3c|%-3c|", 'x', 'y'), "  x|y  |"},
      {"%s", formatText("%s|%s", "text", ""), "text|"},
      {"%4s %11s %12s %30s", formatText("%4s%11s%12s%30s|", "ab", "", "c", ""),
       "  ab                      c                              |"},
      {"%4.4s", formatText("%4.4s|%4.4s", "123456", "1"), "1234|   1"},
      {"%-7.7s", formatText("%-7.7s|%-7.7s", "     -45", "12"), "     -4|12     "},
      {"%-30.30s", formatText("%-30.30s|", std::string(31, 'z')), "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzz|"},
      {"%-40.40s", formatText("%-40.40s|", "n"), "n                                       |"},
      {"%.0f", formatText("%.0f|%.0f|%.0f", 0.5, 1.5, -2.5), "0|2|-2"},  // halves to even
      {"%.1f", formatText("%.1f", 0.25), "0.2"},
      {"%.2f", formatText("%.2f|%.2f", 0.125, -0.375), "0.12|-0.38"},
      {"%.3f", formatText("%.3f", 2.0005), "2.001"},  // the nearest double lies above the half
      {"%.*f", formatText("%.*f|%.*f", 3, 1.0 / 3.0, 0, 2.5), "0.333|2"},
      {"%.*f of -0", formatText("%.*f", 1, -0.04), "-0.0"},
      {"%12.3f", formatText("%12.3f", -12345.6785), "  -12345.678"},
      {"%14.3f", formatText("%14.3f|%14.3f", 123456789.0125, 0.0004),
       " 123456789.013|         0.000"},
      {"%f", formatText("%f", 1.5), "1.500000"},
      {"%08.2f %-9.1f", formatText("%08.2f|%-9.1f|", -3.14159, 2.25), "-0003.14|2.2      |"},
      {"%%", formatText("100%%"), "100%"},
  };
  // Each actual text was formatted while the table was built, so all calls run before the first
  // check.
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.format;
}

// A wide format takes std::wstring or wide literals for %s next to ints and doubles, and its
// full-width spaces pass through unchanged.
TEST(TextFormatTest, wideTextTakesWideArguments) {
  const std::wstring path = L"C:\\データ\\a.dm";
  EXPECT_EQ(formatText(L"%s から %s", path, std::wstring(L"D:\\出力\\a.dm")),
            L"C:\\データ\\a.dm から D:\\出力\\a.dm");
  EXPECT_EQ(formatText(L"インデックスファイル %s  から　%d 系　と判定", L"a.dmi", 7),
            L"インデックスファイル a.dmi  から　7 系　と判定");
  EXPECT_EQ(formatText(L"座標(%12.3f, %12.3f) (%d 系)", -1.5, 20000.0, 9),
            L"座標(      -1.500,    20000.000) (9 系)");
  EXPECT_EQ(formatText(L"[%d/%d] %s ==> %s", 1, 3, L"a", L"b"), L"[1/3] a ==> b");
}

// Each bad conversion prints "<?>" in its own place while the rest of the format still prints, as
// "1 <?>" shows for a missing second argument.
TEST(TextFormatTest, aMismatchShowsInsteadOfCrashing) {
  EXPECT_EQ(formatText("%d", "text"), "<?>");
  EXPECT_EQ(formatText(L"%s", 5), L"<?>");
  EXPECT_EQ(formatText("%d %d", 1), "1 <?>");
}

}  // namespace
