// Loading a correction parameter file into the model: the header, the identifier, the grid-point
// columns, the line pieces, and every way a load fails (all or nothing).
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "model/correction_model.h"
#include "model/parameter_file.h"
#include "model_fixture.h"
#include "test_support.h"

namespace {

using modeltest::gridLine;
using modeltest::parameterFile;

const std::wstring kExpectedHeader =
    L"Grid shifts for Tarnwick for 25\r\nheader 2\r\nheader 3\r\nheader 4\r\nheader 5\r\n"
    L"header 6\r\nheader 7\r\nheader 8\r\nheader 9\r\nheader 10\r\nheader 11\r\nheader 12\r\n"
    L"header 13\r\n";

// Each test gets one scratch folder and one model. A later load in the same test meets whatever
// the earlier loads left in the model.
class ParameterFileTest : public ::testing::Test {
 protected:
  // Writing again under the same name overwrites the earlier file, so the cases of a loop can
  // share one name.
  std::wstring write(const std::string& bytes, const std::wstring& name = L"grid.par") {
    const std::wstring path = scratch.wide(name);
    testsupport::writeBytes(path, bytes);
    return path;
  }
  // Returns the number of records kept and drops the header text; 0 means the load failed.
  unsigned load(const std::string& bytes) {
    std::wstring header;
    return model.readParameterFile(write(bytes), header);
  }

  testsupport::ScratchFolder scratch;
  CorrectionModel model;
};

TEST(parameter_file_test, identifier_is_the_second_token_after_the_keyword) {
  struct Case {
    const char* line;
    int identifier;
  };
  // From these cases, the identifier is the second blank-separated token after the first
  // "Tarnwick", read as a leading signed integer. "-12x" gives -12 and "+8" gives 8. A missing
  // token, a non-number (".5", "for") or text glued to the keyword gives 0. Values beyond int
  // clamp to INT_MAX or INT_MIN. Tabs and a final CR separate like blanks.
  const Case cases[] = {
      {"Shifts for Tarnwick for 25", 25},
      {"Shifts for Tarnwick 7 for", 0},
      {"Shifts for Tarnwick for", 0},
      {"Shifts for Tarnwick", 0},
      {"for Tarnwick\tfor\t\t-12x", -12},
      {"for Tarnwick   v2   +8 9", 8},
      {"for TarnwickX for 3", 0},  // the text after the keyword starts with "X"
      {"for Tarnwick a 5 Tarnwick b 6", 5},
      {"for Tarnwick a 25\r", 25},
      {"for Tarnwick a 99999999999", INT_MAX},
      {"for Tarnwick a -99999999999", INT_MIN},
      {"for Tarnwick a .5", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(parameterIdentifier(c.line), c.identifier) << c.line;
}

TEST(parameter_file_test, grid_point_columns_are_strictly_positional) {
  struct Case {
    std::string line;
    bool retained;
    int code;
    double latitudeSeconds, longitudeSeconds, third;
  };
  // Columns are fixed. The code is in 1 to 8, latitude seconds in 9 to 18, longitude seconds in 19
  // to 28, the third value in 29 to 38, and anything after is ignored. "53392610123456789012345"
  // therefore reads 1234567890 and 12345.
  const Case cases[] = {
      {"53392610", true, 53392610, 0, 0, 0},
      {"53392610      -1.8", true, 53392610, -1.8, 0, 0},
      {"53392610" + std::string(10, ' ') + "       2.5", true, 53392610, 0, 2.5, 0},
      {"53392610" + std::string(21, ' ') + "2.5", true, 53392610, 0, 0, 2.5},
      {"53392610    0.1234    5.6789     1.125 ignored", true, 53392610, 0.1234, 5.6789, 1.125},
      {"53392610123456789012345", true, 53392610, 1234567890, 12345, 0},  // runs into the next field
      {"53392610abc", true, 53392610, 0, 0, 0},
      {"5339261", true, 5339261, 0, 0, 0},  // a 7-digit code is out of range
      {"30000000", true, 30000000, 0, 0, 0},
      {"29999999", false, 0, 0, 0, 0},
      {"70000000", true, 70000000, 0, 0, 0},
      {"70000001", false, 0, 0, 0, 0},
      {"-5339261", false, 0, 0, 0, 0},
      {"MeshCode", false, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0},
      {" 5339261  1", false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Every field starts at -1, yet the empty fields of a kept line must read 0. The parser
    // therefore writes every field itself.
    ParameterRecord record{-1, -1, -1, -1};
    const bool retained = parseGridPointLine(c.line.data(), c.line.size(), record);
    // The range check (30000000 to 70000000 inclusive) overrides the table's flag. The 7-digit row
    // is marked true but is still expected to be dropped.
    const bool inRange = c.code >= 30000000 && c.code <= 70000000;
    EXPECT_EQ(retained, c.retained && inRange) << c.line;
    if (!retained) continue;
    EXPECT_EQ(record.meshCode, c.code) << c.line;
    // Exact equality holds because the stored shift is the seconds divided by 3600.0. For example,
    // -1.8 s is stored as -0.0005.
    EXPECT_EQ(record.latitudeShift, c.latitudeSeconds / 3600.0) << c.line;
    EXPECT_EQ(record.longitudeShift, c.longitudeSeconds / 3600.0) << c.line;
    EXPECT_EQ(record.thirdValue, c.third) << c.line;
  }
}

TEST_F(ParameterFileTest, load_gives_header_identifier_and_sorted_records) {
  // "   bad line" and the out-of-range 29999999 are dropped. The two kept records are sorted by
  // code, so 53392610, second in the file, is at position 0.
  const std::string file = parameterFile({gridLine(53392611, 1.0, 2.0, 3.0),
                                          gridLine(53392610, -1.8, 0.5),
                                          "   bad line", gridLine(29999999, 1, 1)});
  std::wstring header = L"";
  ASSERT_EQ(model.readParameterFile(write(file), header), 2u);
  EXPECT_EQ(header, kExpectedHeader);
  EXPECT_EQ(model.parameterId(), 25);
  EXPECT_EQ(model.recordCount(), 2u);
  EXPECT_EQ(model.findRecordPosition(53392610), 0);
  EXPECT_EQ(model.findRecordPosition(53392611), 1);
  ParameterRecord record{};
  ASSERT_EQ(model.findRecord(53392611, record), 1);
  EXPECT_EQ(record.meshCode, 53392611);
  EXPECT_EQ(record.latitudeShift, 1.0 / 3600.0);
  EXPECT_EQ(record.longitudeShift, 2.0 / 3600.0);
  EXPECT_EQ(record.thirdValue, 3.0);
  // A miss returns 0 and leaves the caller's record as the previous hit filled it.
  EXPECT_EQ(model.findRecord(53392612, record), 0);
  EXPECT_EQ(record.meshCode, 53392611);  // untouched
}

TEST_F(ParameterFileTest, header_text_is_the_same_for_lf_and_cr_lf_line_ends) {
  const std::vector<std::string> grid = {gridLine(53392610, 1, 1)};
  // The header is rebuilt with CR LF after every line, so LF and CR LF files give the same text.
  for (const char* lineEnd : {"\n", "\r\n"}) {
    std::wstring header;
    ASSERT_EQ(model.readParameterFile(write(parameterFile(grid, "Grid shifts for Tarnwick for 25",
                                                         lineEnd)),
                                      header),
              1u);
    // lineEnd[1] is non-zero only for "\r\n".
    EXPECT_EQ(header, kExpectedHeader) << (lineEnd[1] ? "CR LF" : "LF");
  }
}

TEST_F(ParameterFileTest, lone_cr_and_eof_byte_are_ordinary_bytes) {
  std::string file = parameterFile({gridLine(53392610, 1, 1)});
  file.replace(file.find("header 5"), 8, "hea\rd\x1A" "er");
  file += gridLine(53392611, 1, 1) + "\n";
  std::wstring header;
  ASSERT_EQ(model.readParameterFile(write(file), header), 2u);
  EXPECT_NE(header.find(L"\r\nhea\rd\x1A" L"er\r\n"), std::wstring::npos);
}

TEST_F(ParameterFileTest, the_text_after_line_16_needs_no_final_line_end) {
  std::string file = parameterFile({gridLine(53392610, 1, 1)});
  file += gridLine(53392611, 1, 1);  // no line end
  // A grid line cut off by the end of the file still counts.
  EXPECT_EQ(load(file), 2u);
}

// A line of more than 1998 characters arrives in pieces of 1999, each counted as a line.
TEST_F(ParameterFileTest, long_lines_arrive_in_pieces_of_1999_bytes) {
  // Pads with blanks to an exact length, so the piece boundaries fall where each case says.
  auto padded = [](std::string text, size_t length) {
    text.resize(length, ' ');
    return text;
  };
  struct Case {
    const char* what;
    std::vector<std::string> grid;
    std::vector<int> found;
  };
  // A 1999-character line fills one piece exactly. The empty rest before its line end is a further
  // line that yields no record. Text from character 2000 on is read as a new line, so a code
  // placed there loads.
  const Case cases[] = {
      {"1998 characters: one line", {padded(gridLine(53392610, 1, 1), 1998), gridLine(53392611, 1, 1)},
       {53392610, 53392611}},
      {"1999 characters: a piece, then an empty one",
       {padded(gridLine(53392610, 1, 1), 1999), gridLine(53392611, 1, 1)}, {53392610, 53392611}},
      {"the second piece is a grid point of its own",
       {padded(gridLine(53392610, 1, 1), 1999) + gridLine(53392612, 1, 1)}, {53392610, 53392612}},
      {"three pieces",
       {padded(gridLine(53392610, 1, 1), 1999) + padded(gridLine(53392612, 1, 1), 1999) +
        gridLine(53392613, 1, 1)},
       {53392610, 53392612, 53392613}},
  };
  for (const Case& c : cases) {
    for (const char* lineEnd : {"\n", "\r\n"}) {
      // A fresh model per run, so records from an earlier case cannot make the lookups pass.
      CorrectionModel fresh;
      std::wstring header;
      ASSERT_EQ(fresh.readParameterFile(write(parameterFile(c.grid, "Grid shifts for Tarnwick for 25",
                                                           lineEnd)),
                                        header),
                c.found.size())
          << c.what;
      for (int code : c.found) EXPECT_GE(fresh.findRecordPosition(code), 0) << c.what << " " << code;
    }
  }
}

TEST_F(ParameterFileTest, a_title_line_over_1998_characters_shifts_every_later_line) {
  std::string title = "Grid shifts for Tarnwick for 25";
  title.resize(1998, ' ');
  // 1998 characters is the longest title kept as one line; the identifier 25 still loads.
  EXPECT_EQ(load(parameterFile({gridLine(53392610, 1, 1)}, title)), 1u);
  // One more character: the title's second piece becomes line 2, and line 16 holds "ignored 15".
  EXPECT_EQ(load(parameterFile({gridLine(53392610, 1, 1)}, title + "x")), 0u);
}

// Every failure leaves the model as it was: records, identifier, and the caller's header text.
TEST_F(ParameterFileTest, failed_loads_change_nothing) {
  const std::string good = parameterFile({gridLine(53392610, 1, 1), gridLine(53392620, 2, 2)},
                                         "Earlier for Tarnwick grid 7");
  std::wstring firstHeader;
  ASSERT_EQ(model.readParameterFile(write(good, L"good.par"), firstHeader), 2u);
  // A failed load must leave this tag as it is.
  const unsigned tagBefore = model.loadTag();

  std::string sixteenLines = parameterFile({});
  std::string noHeading = parameterFile({gridLine(53392699, 1, 1)});
  noHeading.replace(noHeading.find("MeshCode"), 8, "meshcode");
  std::string fifteenLines = sixteenLines.substr(0, sixteenLines.find("MeshCode"));
  using F = ParameterLoadFailure;
  struct Case {
    const char* what;
    std::string bytes;
    bool missing;
    ParameterLoadFailure failure;  // the first fault, which the message names
  };
  const Case cases[] = {
      {"file cannot be opened", "", true, F::CannotOpen},
      {"empty file", "", false, F::NoForOnTitleLine},
      {"line 1 lacks for", "Grid shifts, Tarnwick 9 9\r\n" + sixteenLines.substr(sixteenLines.find('\n') + 1), false, F::NoForOnTitleLine},
      {"line 1 lacks Tarnwick", "Grid shifts for tarnwick 9 9\r\n" + sixteenLines.substr(sixteenLines.find('\n') + 1), false, F::NoKeywordOnTitleLine},
      {"line 1 lacks both, line 16 too", "x\r\n" + noHeading.substr(noHeading.find('\n') + 1), false, F::NoForOnTitleLine},
      {"only line 1", "Grid for Tarnwick 9 9", false, F::EndsBeforeHeading},
      {"ends after 13 lines", parameterFile({}).substr(0, parameterFile({}).find("ignored 14")), false, F::EndsBeforeHeading},
      {"ends after 15 lines", fifteenLines, false, F::EndsBeforeHeading},
      {"line 16 lacks MeshCode", noHeading, false, F::NoMeshCodeHeading},
      {"exactly 16 lines, no grid point", sixteenLines, false, F::NoGridPoints},
      {"no code in range", parameterFile({gridLine(29999999, 1, 1), "garbage", gridLine(70000001, 1, 1)}), false, F::NoGridPoints},
  };
  for (const Case& c : cases) {
    // The missing case uses a path never written; every other case overwrites bad.par.
    const std::wstring path = c.missing ? scratch.wide(L"missing.par") : write(c.bytes, L"bad.par");
    // Preset, so the check below can show a failure writes nothing into the caller's text.
    std::wstring header = L"shown before";
    ParameterLoadFailure failure = F::None;
    EXPECT_EQ(model.readParameterFile(path, header, &failure), 0u) << c.what;
    EXPECT_EQ(failure, c.failure) << c.what;
    EXPECT_EQ(header, L"shown before") << c.what;
    // The model still holds the good load: identifier 7, two records with 53392620 at position 1,
    // and the same tag.
    EXPECT_EQ(model.parameterId(), 7) << c.what;
    EXPECT_EQ(model.recordCount(), 2u) << c.what;
    EXPECT_EQ(model.findRecordPosition(53392620), 1) << c.what;
    EXPECT_EQ(model.loadTag(), tagBefore) << c.what;
    std::wstring shown = L"shown before";
    failure = F::None;
    // loadParameters fails in the same way and names the same first fault.
    EXPECT_FALSE(loadParameters(model, path, shown, &failure)) << c.what;
    EXPECT_EQ(failure, c.failure) << c.what;
    EXPECT_EQ(shown, L"shown before") << c.what;
  }
  // A load that succeeds reports no failure.
  ParameterLoadFailure failure = F::CannotOpen;
  std::wstring shown;
  // The failure is preset to CannotOpen; a success must reset it to None.
  EXPECT_TRUE(loadParameters(model, write(good, L"good.par"), shown, &failure));
  EXPECT_EQ(failure, F::None);
}

// The second line of the message: the path as given, a full-width colon, the reason.
TEST(parameter_file_test, the_failure_line_names_the_file_and_the_reason) {
  // The line is the path unchanged, then U+FF1A, then the reason. ParameterLoadFailure::None has
  // an empty reason.
  EXPECT_EQ(parameterLoadFailureLine(L"C:\\補正\\grid.par", ParameterLoadFailure::NoMeshCodeHeading),
            L"C:\\補正\\grid.par\uFF1A16行目に「MeshCode」がありません");
  EXPECT_EQ(parameterLoadFailureReason(ParameterLoadFailure::CannotOpen), L"ファイルを開けません");
  EXPECT_EQ(parameterLoadFailureReason(ParameterLoadFailure::None), L"");
}

TEST_F(ParameterFileTest, load_parameters_replaces_the_shown_text_on_success) {
  std::wstring shown = L"old text";
  // On success the shown text becomes the header, whatever it held before.
  EXPECT_TRUE(loadParameters(model, write(parameterFile({gridLine(53392610, 1, 1)})), shown));
  EXPECT_EQ(shown, kExpectedHeader);
}

TEST_F(ParameterFileTest, second_load_replaces_the_records_of_the_first) {
  ASSERT_EQ(load(parameterFile({gridLine(53392610, 1, 1), gridLine(53392611, 1, 1)})), 2u);
  // The second load replaces everything: 53392610 is gone, 53392611 now has 3 s, and the
  // identifier is 8 from "grid 8".
  ASSERT_EQ(load(parameterFile({gridLine(53392611, 3, 3)}, "Next for Tarnwick grid 8")), 1u);
  EXPECT_EQ(model.findRecordPosition(53392610), -1);
  ParameterRecord record{};
  ASSERT_EQ(model.findRecord(53392611, record), 1);
  EXPECT_EQ(record.latitudeShift, 3.0 / 3600.0);
  EXPECT_EQ(model.parameterId(), 8);
}

TEST_F(ParameterFileTest, loaded_means_more_than_1000_records) {
  std::vector<std::string> grid;
  const std::vector<int> codes = modeltest::firstLevelMeshCodes(5339);
  for (int i = 0; i < 1000; ++i) grid.push_back(gridLine(codes[i], 0, 0));
  EXPECT_FALSE(model.isLoaded());
  // 1000 records load but do not count as loaded; 1001 do.
  ASSERT_EQ(load(parameterFile(grid)), 1000u);
  EXPECT_FALSE(model.isLoaded());
  grid.push_back(gridLine(codes[1000], 0, 0));
  ASSERT_EQ(load(parameterFile(grid)), 1001u);
  EXPECT_TRUE(model.isLoaded());
}

TEST_F(ParameterFileTest, duplicate_codes_are_kept_and_the_first_in_file_order_is_found) {
  // All four duplicates are kept. A lookup returns the earliest in file order: 2 s for 53392610
  // and 1 s for 53392611. Sorting therefore must not reorder equal codes.
  ASSERT_EQ(load(parameterFile({gridLine(53392611, 1, 0), gridLine(53392610, 2, 0),
                                gridLine(53392611, 3, 0), gridLine(53392610, 4, 0)})),
            4u);
  ParameterRecord record{};
  ASSERT_EQ(model.findRecord(53392610, record), 1);
  EXPECT_EQ(record.latitudeShift, 2.0 / 3600.0);
  ASSERT_EQ(model.findRecord(53392611, record), 1);
  EXPECT_EQ(record.latitudeShift, 1.0 / 3600.0);
}

TEST_F(ParameterFileTest, bad_bytes_never_crash_the_reader) {
  // A fixed seed gives the same 3,000,000 noise bytes on every run.
  std::mt19937 random(12345);
  std::string noise(3000000, '\0');
  for (char& c : noise) c = static_cast<char>(random() & 0xFF);

  // Random bytes alone: line 1 lacks the keywords.
  EXPECT_EQ(load(noise), 0u);

  // A good header, then noise: whatever loads is sorted and found.
  const unsigned count = load(parameterFile({}) + noise);
  // The results are ignored; the calls only have to return.
  for (unsigned i = 0; i < count && i < 50; ++i) {
    (void)model.findRecordPosition(30000000 + static_cast<int>(i));
  }

  // One endless line: 4 MB of digits without a line end arrive as pieces of 1999 bytes, each
  // starting with a rotation of 53392610; those in range are records.
  std::string endless;
  while (endless.size() < 4000000) endless += "53392610";
  // 1999 is 8 times 249 plus 7, so piece k starts 7k bytes into the 8-byte pattern (mod 8). Piece
  // 0 starts with "53392610", so at least that code loads. Pieces whose eight digits fall in
  // range, such as "35339261", load as well.
  EXPECT_GT(load(parameterFile({}) + endless), 0u);
  EXPECT_GE(model.findRecordPosition(53392610), 0);

  // Overlong and non-numeric fields.
  EXPECT_EQ(load(parameterFile({"53392610" + std::string(5000, '9'), "53392611xxxxxxxxxxyyyyyyyyyy",
                                "53392612" + std::string(200, '-')})),
            3u);  // the first line's later pieces read 99999999, out of range
}

}  // namespace
