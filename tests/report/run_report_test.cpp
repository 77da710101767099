// The run report's two forms, on outcomes made by hand: the exact JSON text (nulls, escapes,
// rounding), the report format that a file name asks for, and the HTML page's escaping and
// its map.
#include "report/run_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/text_format.h"
#include "platform/platform.h"
#include "report/report_map.h"
#include "run/path_operations.h"

namespace {

RunDescription description() {
  RunDescription run;
  run.parameterFile = L"C:\\par\\grid.par";
  run.parameterId = 42;
  run.headerText = L"Grid for Tarnwick 42\r\n\"quoted\"\ttab\r\n";
  run.inputFolder = L"C:\\in\\";
  run.outputFolder = L"C:\\out\\";
  return run;
}

// One corrected file with shifts, one refused before its corners were read, one that the
// cancelled run never started.
RunSummary summary() {
  RunSummary summary;
  summary.started = true;
  summary.fallbackZone = 9;
  summary.corrected = 1;
  summary.refused = 1;
  FileOutcome corrected;
  corrected.inputPath = L"C:\\in\\a&b.dm";
  corrected.outputPath = L"C:\\out\\a&b.dm";
  corrected.started = true;
  corrected.result = FileResult::Corrected;
  corrected.zone = 9;
  corrected.unit = 10;
  corrected.points = 4;
  corrected.pointsCorrected = 3;
  corrected.pointsNotCorrected = 1;
  corrected.cornersNotCorrected = 2;
  corrected.cornersRead = true;
  corrected.corners[0] = {-2000.4, -1500.25, 0.0};
  corrected.corners[1] = {-2000.4, -1200.0, 0.0};
  corrected.corners[2] = {-1600.0, -1200.0, 0.0};
  corrected.corners[3] = {-1600.0, -1500.25, 0.0};
  corrected.cornersCorrected = true;
  corrected.corner0After = {-2012.5, -1469.4, 0.0};
  corrected.shiftSumNorth = 3 * 30.8;
  corrected.shiftSumEast = -3 * 12.25;
  corrected.shiftMaxMetres = 33.31234;
  corrected.noteUncorrectedPlace({80000.0, -1500.0, 0.0});
  corrected.replacedEarlierOutput = true;
  FileOutcome refused;
  refused.inputPath = L"C:\\in\\r\x01.dm";
  refused.outputPath = L"C:\\out\\r\x01.dm";
  refused.started = true;
  refused.result = FileResult::Refused;
  refused.reason = L"「系」情報不明のため、補正できません";
  FileOutcome later;
  later.inputPath = L"C:\\in\\z.dm";
  later.outputPath = L"C:\\out\\z.dm";
  summary.files = {corrected, refused, later};
  return summary;
}

TEST(run_report, json_text) {
  const std::string expected =
      "{\n"
      "  \"parameterFile\": \"C:\\\\par\\\\grid.par\",\n"
      "  \"parameterId\": 42,\n"
      "  \"headerText\": \"Grid for Tarnwick 42\\r\\n\\\"quoted\\\"\\ttab\\r\\n\",\n"
      "  \"inputFolder\": \"C:\\\\in\\\\\",\n"
      "  \"outputFolder\": \"C:\\\\out\\\\\",\n"
      "  \"fallbackZone\": 9,\n"
      "  \"cancelled\": false,\n"
      "  \"summary\": {\"corrected\": 1, \"refused\": 1, \"failed\": 0, \"points\": 4, "
      "\"pointsCorrected\": 3, \"pointsNotCorrected\": 1, \"cornersNotCorrected\": 2},\n"
      "  \"files\": [\n"
      "    {\n"
      "      \"input\": \"C:\\\\in\\\\a&b.dm\",\n"
      "      \"output\": \"C:\\\\out\\\\a&b.dm\",\n"
      "      \"status\": \"corrected\",\n"
      "      \"reason\": null,\n"
      "      \"replaced\": true,\n"
      "      \"zone\": 9,\n"
      "      \"unit\": 10,\n"
      "      \"points\": 4,\n"
      "      \"pointsCorrected\": 3,\n"
      "      \"pointsNotCorrected\": 1,\n"
      "      \"cornersNotCorrected\": 2,\n"
      "      \"corner0\": {\"before\": [-1500.250, -2000.400], \"after\": [-1469.400, -2012.500]},\n"
      "      \"shift\": {\"meanX\": 30.8000, \"meanY\": -12.2500, \"maxMetres\": 33.3123}\n"
      "    },\n"
      "    {\n"
      "      \"input\": \"C:\\\\in\\\\r\\u0001.dm\",\n"
      "      \"output\": \"C:\\\\out\\\\r\\u0001.dm\",\n"
      "      \"status\": \"refused\",\n"
      "      \"reason\": \"\xE3\x80\x8C\xE7\xB3\xBB\xE3\x80\x8D\xE6\x83\x85\xE5\xA0\xB1\xE4\xB8\x8D"
      "\xE6\x98\x8E\xE3\x81\xAE\xE3\x81\x9F\xE3\x82\x81\xE3\x80\x81\xE8\xA3\x9C\xE6\xAD\xA3"
      "\xE3\x81\xA7\xE3\x81\x8D\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93\",\n"
      "      \"replaced\": false,\n"
      "      \"zone\": null,\n"
      "      \"unit\": null,\n"
      "      \"points\": 0,\n"
      "      \"pointsCorrected\": 0,\n"
      "      \"pointsNotCorrected\": 0,\n"
      "      \"cornersNotCorrected\": 0,\n"
      "      \"corner0\": null,\n"
      "      \"shift\": null\n"
      "    },\n"
      "    {\n"
      "      \"input\": \"C:\\\\in\\\\z.dm\",\n"
      "      \"output\": \"C:\\\\out\\\\z.dm\",\n"
      "      \"status\": \"notStarted\",\n"
      "      \"reason\": null,\n"
      "      \"replaced\": false,\n"
      "      \"zone\": null,\n"
      "      \"unit\": null,\n"
      "      \"points\": 0,\n"
      "      \"pointsCorrected\": 0,\n"
      "      \"pointsNotCorrected\": 0,\n"
      "      \"cornersNotCorrected\": 0,\n"
      "      \"corner0\": null,\n"
      "      \"shift\": null\n"
      "    }\n"
      "  ]\n"
      "}\n";
  EXPECT_EQ(runReportJson(description(), summary()), expected);
}

TEST(run_report, statuses_and_formats) {
  FileOutcome file;
  EXPECT_STREQ(reportStatusName(file), "notStarted");
  file.started = true;
  const struct {
    FileResult result;
    const char* name;
  } cases[] = {{FileResult::Corrected, "corrected"},
               {FileResult::Refused, "refused"},
               {FileResult::Failed, "failed"},
               {FileResult::Cancelled, "cancelled"}};
  for (const auto& c : cases) {
    file.result = c.result;
    EXPECT_STREQ(reportStatusName(file), c.name);
  }

  const struct {
    const wchar_t* path;
    ReportFormat format;
  } names[] = {{L"r.json", ReportFormat::Json},      {L"C:\\x\\R.JSON", ReportFormat::Json},
               {L"r.html", ReportFormat::Html},      {L"r.Htm", ReportFormat::Html},
               {L"r.txt", ReportFormat::None},       {L"json", ReportFormat::None},
               {L"a.json/r", ReportFormat::None},    {L"a.html\\r", ReportFormat::None},
               {L"r.json.bak", ReportFormat::None}};
  for (const auto& n : names) {
    EXPECT_EQ(reportFormatOf(n.path), n.format) << testing::PrintToString(std::wstring(n.path));
  }
}

TEST(run_report, html_escapes_names_and_draws_the_zone) {
  const std::string page = runReportHtml(description(), summary());
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"", 0), 0u);
  // The table names the file by its file name (on Linux the whole "C:\in\a&b.dm" is one name).
  EXPECT_NE(page.find("a&amp;b.dm</td>"), std::string::npos);
  EXPECT_EQ(page.find("a&b"), std::string::npos);
  EXPECT_EQ(page.find('\x01'), std::string::npos);  // not allowed in XML
  EXPECT_NE(page.find("&quot;quoted&quot;"), std::string::npos);
  // One map, for zone 9, with the corrected sheet and the cross of its failed point; the files
  // without corners are not on it.
  EXPECT_NE(page.find("aria-label=\"9 \xE7\xB3\xBB"), std::string::npos);
  EXPECT_EQ(page.find("<svg", page.find("<svg") + 1), std::string::npos);
  EXPECT_NE(page.find("<table class=\"outside\">"), std::string::npos);
  EXPECT_NE(page.find("2 \xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB"), std::string::npos);
  for (const char* foreign : {"<script", "<link", "<img", "src=", "href=", "url("}) {
    EXPECT_EQ(page.find(foreign), std::string::npos) << foreign;
  }
}

// A corrected sheet of the given size (metres) with its south-west corner at (east, north).
FileOutcome sheetAt(const std::wstring& name, double east, double north, double width,
                    double height, FileResult result = FileResult::Corrected) {
  const std::wstring separator(1, platform::folderSeparator());
  FileOutcome file;
  file.inputPath = L"in" + separator + name;
  file.outputPath = L"out" + separator + name;
  file.started = true;
  file.result = result;
  file.zone = 9;
  file.cornersRead = true;
  file.corners[0] = {east, north, 0.0};
  file.corners[1] = {east, north + height, 0.0};
  file.corners[2] = {east + width, north + height, 0.0};
  file.corners[3] = {east + width, north, 0.0};
  return file;
}

// Names never overlap and stay inside their outline: of five sheets at one place the names go
// one below the other as far as there is room, the refused one's first; a sheet too small for its
// name and the rest of the pile are listed instead. Every sheet keeps its name as a hover title.
TEST(run_report, map_labels_never_overlap_and_what_does_not_fit_is_listed) {
  std::vector<FileOutcome> files;
  for (int k = 0; k < 5; ++k) {
    files.push_back(sheetAt(L"pile" + std::to_wstring(k) + L".dm", 0.0, 0.0, 4000.0, 600.0,
                            k == 3 ? FileResult::Refused : FileResult::Corrected));
  }
  files.push_back(sheetAt(L"tiny-sheet-with-a-long-name.dm", 3000.0, 2000.0, 40.0, 30.0));
  files.push_back(sheetAt(L"big.dm", -4000.0, 0.0, 4000.0, 3000.0));
  std::vector<const FileOutcome*> sheets;
  for (const FileOutcome& file : files) sheets.push_back(&file);
  const ZoneMap map = drawZoneMap(9, sheets);
  ASSERT_TRUE(map.drawn);

  std::vector<std::wstring> labelled;
  for (size_t i = 0; i < map.labels.size(); ++i) {
    const MapLabel& a = map.labels[i];
    labelled.push_back(a.name);
    for (size_t j = i + 1; j < map.labels.size(); ++j) {
      const MapLabel& b = map.labels[j];
      EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
          << testing::PrintToString(a.name) << " overlaps " << testing::PrintToString(b.name);
    }
    EXPECT_NE(map.svg.find(L">" + a.name + L"</text>"), std::wstring::npos);
  }
  ASSERT_FALSE(labelled.empty());
  EXPECT_EQ(labelled[0], L"pile3.dm");  // the file that needs attention is named first
  EXPECT_NE(std::find(labelled.begin(), labelled.end(), L"big.dm"), labelled.end());
  EXPECT_NE(std::find(map.unlabelled.begin(), map.unlabelled.end(),
                      L"tiny-sheet-with-a-long-name.dm"),
            map.unlabelled.end());
  EXPECT_EQ(map.labels.size() + map.unlabelled.size(), files.size());
  EXPECT_LT(map.labels.size(), 1u + 5u) << "the pile of five has room for only some names";
  for (const FileOutcome& file : files) {
    EXPECT_NE(map.svg.find(L"<title>" + fileNameOf(file.inputPath) + L" ("), std::wstring::npos);
  }
}

// Overlapping sheets never blend: every outline is opaque, and of two equal sheets at one place
// the refused one is drawn on top, its outline drawn once more over everything.
TEST(run_report, overlapping_sheets_keep_their_own_colours) {
  const FileOutcome refused = sheetAt(L"r.dm", 0.0, 0.0, 4000.0, 3000.0, FileResult::Refused);
  const FileOutcome corrected = sheetAt(L"c.dm", 0.0, 0.0, 4000.0, 3000.0);
  const ZoneMap map = drawZoneMap(9, {&refused, &corrected});
  EXPECT_EQ(map.svg.find(L"opacity"), std::wstring::npos);
  const size_t correctedFill = map.svg.find(L"<title>c.dm");
  const size_t refusedFill = map.svg.find(L"<title>r.dm");
  ASSERT_NE(refusedFill, std::wstring::npos);
  EXPECT_LT(correctedFill, refusedFill);
  EXPECT_NE(map.svg.find(std::wstring(L"fill=\"none\" stroke=\"") +
                             sheetLookStroke(SheetLook::Refused),
                         refusedFill),
            std::wstring::npos);
}

// The files table lists the files that need attention first, in run order within each kind,
// marks replaced outputs, and offers the two filters without a script.
TEST(run_report, the_files_table_puts_the_files_that_need_attention_first) {
  RunSummary run = summary();  // corrected with a point not corrected, refused, not started
  FileOutcome clean = sheetAt(L"clean.dm", 0.0, 0.0, 400.0, 300.0);
  clean.replacedEarlierOutput = true;
  run.files.insert(run.files.begin(), clean);
  const std::string page = runReportHtml(description(), run);
  const size_t table = page.find("<table class=\"files\">");
  ASSERT_NE(table, std::string::npos);
  std::vector<size_t> rows;
  // (The summary's paths are Windows paths: on Linux the name cell holds them whole.)
  for (const char* name : {"r?.dm</td>", "a&amp;b.dm</td>", "z.dm</td>", "<td>clean.dm</td>"}) {
    rows.push_back(page.find(name, table));
    EXPECT_NE(rows.back(), std::string::npos) << name;
  }
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
  EXPECT_NE(page.find("<tr class=\"ok\"><td class=\"n\">1</td><td>clean.dm</td>"),
            std::string::npos);
  EXPECT_NE(page.find("<span class=\"replaced\">"), std::string::npos);
  // The filter: the radio buttons come before the table, and the rule hides the corrected rows.
  EXPECT_LT(page.find("id=\"show-attention\""), table);
  EXPECT_NE(page.find("#show-attention:checked ~ table.files tr.ok { display: none; }"),
            std::string::npos);
  // The summary and the map come before the table.
  EXPECT_LT(page.find("<svg"), table);
  EXPECT_LT(page.find("<table class=\"summary\">"), page.find("<svg"));
}

// The map's frame: north up, east to the right, one scale for both axes, the places and 6 % of
// the longer span round them fitted into 640 × 520 pixels. A mirrored axis, a scale of one axis
// only or a fit to the wrong side each move these pixels.
TEST(run_report, the_map_puts_north_up_and_east_right_at_one_scale) {
  struct Case {
    const char* what;
    double minEast, maxEast, minNorth, maxNorth;
    double scale;        // pixels per metre
    double west, north;  // pixels of the north-west place (minEast, maxNorth)
    double east, south;  // pixels of the south-east place (maxEast, minNorth)
  };
  // 1000 m across, 500 m up: 1120 × 620 m with the padding of 60 m; the width decides
  // (640 / 1120 = 4 / 7). The picture is 640 + 2 × 18 wide, the drawing starts 18 from the left.
  // 200 m across, 2000 m up: 440 × 2240 m with 120 m round; the height decides (520 / 2240), and
  // the drawing is centred in a picture of the least width, 360.
  const double tall = 520.0 / 2240.0;
  const Case cases[] = {
      {"wide", -1000.0, 0.0, 30000.0, 30500.0, 4.0 / 7.0, 18.0 + 60.0 * 4.0 / 7.0,
       18.0 + 60.0 * 4.0 / 7.0, 18.0 + 1060.0 * 4.0 / 7.0, 18.0 + 560.0 * 4.0 / 7.0},
      {"tall", 5000.0, 5200.0, -2000.0, 0.0, tall, (360.0 - 440.0 * tall) / 2.0 + 120.0 * tall,
       18.0 + 120.0 * tall, (360.0 - 440.0 * tall) / 2.0 + 320.0 * tall, 18.0 + 2120.0 * tall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MapFrame frame = mapFrameFor(c.minEast, c.maxEast, c.minNorth, c.maxNorth);
    EXPECT_NEAR(frame.scale, c.scale, 1e-12);
    EXPECT_NEAR(frame.x(c.minEast), c.west, 1e-9);
    EXPECT_NEAR(frame.y(c.maxNorth), c.north, 1e-9);
    EXPECT_NEAR(frame.x(c.maxEast), c.east, 1e-9);
    EXPECT_NEAR(frame.y(c.minNorth), c.south, 1e-9);
    // A square of 100 m is a square on the map.
    EXPECT_NEAR(frame.x(c.minEast + 100.0) - frame.x(c.minEast), 100.0 * c.scale, 1e-9);
    EXPECT_NEAR(frame.y(c.maxNorth - 100.0) - frame.y(c.maxNorth), 100.0 * c.scale, 1e-9);
    // Every place lies inside the drawing, which lies inside the picture.
    EXPECT_GE(frame.x(c.minEast), frame.left);
    EXPECT_LE(frame.x(c.maxEast), frame.left + frame.drawWidth + 1e-9);
    EXPECT_LE(frame.y(c.minNorth), frame.top + frame.drawHeight + 1e-9);
    EXPECT_LE(frame.left + frame.drawWidth, frame.width);
  }
}

// The drawing puts each sheet's corners where the frame says.
TEST(run_report, the_map_draws_the_corners_where_the_frame_puts_them) {
  RunSummary run = summary();
  FileOutcome& sheet = run.files[0];
  sheet.shiftSumEast = sheet.shiftSumNorth = 0.0;  // no arrow to widen the extent
  sheet.uncorrectedPlaces.clear();
  const ZoneMap map = drawZoneMap(9, {&sheet});
  double minEast = sheet.corners[0].east, maxEast = minEast;
  double minNorth = sheet.corners[0].north, maxNorth = minNorth;
  for (const CoordPoint& corner : sheet.corners) {
    minEast = std::min(minEast, corner.east);
    maxEast = std::max(maxEast, corner.east);
    minNorth = std::min(minNorth, corner.north);
    maxNorth = std::max(maxNorth, corner.north);
  }
  const MapFrame frame = mapFrameFor(minEast, maxEast, minNorth, maxNorth);
  std::wstring points;
  for (const CoordPoint& corner : sheet.corners) {
    if (!points.empty()) points += L' ';
    points += formatText(L"%.1f,%.1f", frame.x(corner.east) + 0.0, frame.y(corner.north) + 0.0);
  }
  EXPECT_NE(map.svg.find(L"<polygon points=\"" + points + L"\""), std::wstring::npos)
      << testing::PrintToString(points);
}

TEST(run_report, the_arrow_scale_is_a_round_number_that_shows_the_shift) {
  RunSummary run = summary();
  const ZoneMap map = drawZoneMap(9, {&run.files[0]});
  ASSERT_TRUE(map.drawn);
  // A sheet of 300 m and a mean shift of about 33 m: 0.4 × 300 / 33.1 = 3.6, rounded down to 2.
  EXPECT_NE(map.caption.find(L"2 倍に拡大"), std::wstring::npos) << testing::PrintToString(map.caption);
  // The failed point lies far east, outside the drawn area: listed, not drawn, and the caption
  // says so.
  ASSERT_EQ(map.outside.size(), 1u);
  EXPECT_EQ(map.outside[0].fileName, fileNameOf(run.files[0].inputPath));
  EXPECT_EQ(map.outside[0].place.east, 80000.0);
  EXPECT_EQ(map.svg.find(L"class=\"miss\""), std::wstring::npos);
  EXPECT_NE(map.caption.find(L"地図の下に一覧"), std::wstring::npos);
  EXPECT_EQ(sheetLookOf(run.files[0]), SheetLook::PartlyCorrected);
  EXPECT_EQ(sheetLookOf(run.files[2]), SheetLook::NotStarted);
}

}  // namespace
