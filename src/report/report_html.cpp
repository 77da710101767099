// The HTML form of the run report: one self-contained Japanese page (its style inline, its maps
// inline SVG, nothing fetched from elsewhere) that is also well-formed XML.
#include <algorithm>
#include <map>

#include "common/text_format.h"
#include "common/wide_text.h"
#include "report/report_map.h"
#include "run/path_operations.h"
#include "report/run_report.h"

namespace {

// Builds the run report as one wide string and returns it as UTF-8. runReportHtml writes the head
// with the inline style sheet, then optional notices, the summary table, the zone maps, the files
// table and the run conditions, in that order. Every section helper reads the same RunSummary, and
// sheetLookOf with needsAttention decides each file's status, rank and filter class, so counts,
// order and filter agree. Text taken from files and settings passes through xmlText, while numbers
// and badges built here go in as they are. The last style rule hides rows of class ok while the
// attention radio button is checked.
const wchar_t* const kStyle =
    L"body { font-family: \"Meiryo\", \"Yu Gothic UI\", \"IPAPGothic\", \"Noto Sans CJK JP\", "
    L"sans-serif; font-size: 14px; color: #222; margin: 24px; }\n"
    L"h1 { font-size: 22px; margin: 0 0 12px; }\n"
    L"h2 { font-size: 17px; margin: 28px 0 8px; border-bottom: 2px solid #5b7fa6; }\n"
    L"h3 { font-size: 15px; margin: 18px 0 6px; }\n"
    L"table { border-collapse: collapse; }\n"
    L"th, td { border: 1px solid #b8c2cc; padding: 3px 8px; vertical-align: top; }\n"
    L"th { background: #eef2f6; font-weight: normal; text-align: left; }\n"
    L"td.n { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }\n"
    L"table.files td.reason { font-size: 12px; max-width: 28em; }\n"
    L"pre { margin: 0; font-size: 12px; white-space: pre-wrap; }\n"
    L".notice { padding: 6px 10px; border-left: 4px solid #a06800; background: #fff7dc; }\n"
    L".status { display: inline-block; padding: 0 6px; border: 1px solid; border-radius: 3px; "
    L"white-space: nowrap; }\n"
    L"svg.map { border: 1px solid #b8c2cc; background: #fff; }\n"
    L"svg .frame { fill: #f8fafc; stroke: #d0d7de; }\n"
    L"svg .name { font-size: 11px; fill: #222; paint-order: stroke; stroke: #fff; "
    L"stroke-width: 3px; stroke-linejoin: round; }\n"
    L"svg .shift { fill: #1a4d8f; stroke: #1a4d8f; stroke-width: 2; "
    L"stroke-linecap: round; stroke-linejoin: round; }\n"
    L"svg path.shift { fill: none; }\n"
    L"svg .miss { stroke: #d50000; stroke-width: 2; fill: none; }\n"
    L"svg .bar { stroke: #333; stroke-width: 1.5; fill: none; }\n"
    L"svg .legend, svg .north { font-size: 12px; fill: #333; }\n"
    L"p.caption { font-size: 12px; color: #444; margin: 4px 0 0; }\n"
    L"ul.legend { list-style: none; padding: 0; margin: 4px 0; font-size: 12px; }\n"
    L"ul.legend li { display: inline-block; margin-right: 14px; }\n"
    L"ul.legend span.swatch { display: inline-block; width: 14px; height: 10px; "
    L"border: 1.5px solid; margin-right: 4px; vertical-align: -1px; }\n"
    L"details { margin: 6px 0; font-size: 12px; }\n"
    L"details ul.names { columns: 14em; margin: 4px 0; padding-left: 18px; }\n"
    L".replaced { white-space: nowrap; color: #6a3d9a; }\n"
    L"div.filter { margin: 6px 0; }\n"
    L"div.filter label { margin-right: 14px; cursor: pointer; }\n"
    L"#show-attention:checked ~ table.files tr.ok { display: none; }\n";

// Escapes its text; numberCell does not, so it takes only text built in this file, such as counts,
// metres and zone text.
std::wstring cell(const std::wstring& text) { return L"<td>" + xmlText(text) + L"</td>"; }
std::wstring numberCell(const std::wstring& text) { return L"<td class=\"n\">" + text + L"</td>"; }
std::wstring countText(long long value) { return formatText(L"%d", value); }
std::wstring metres(double value, int decimals) { return formatText(L"%.*f", decimals, value + 0.0); }

std::wstring statusBadge(SheetLook look) {
  return formatText(L"<span class=\"status\" style=\"background: %s; border-color: %s\">%s</span>",
                    sheetLookFill(look), sheetLookStroke(look), sheetLookName(look));
}

// A zone of 0 or less has no zone and shows a dash; zone 9 gives "9 系".
std::wstring zoneText(int zone) { return zone > 0 ? formatText(L"%d 系", zone) : L"—"; }

std::wstring runTable(const RunDescription& run, const RunSummary& summary) {
  std::wstring out = L"<table class=\"run\">\n";
  auto row = [&out](const wchar_t* name, const std::wstring& valueHtml) {
    out += L"<tr><th>" + std::wstring(name) + L"</th><td>" + valueHtml + L"</td></tr>\n";
  };
  row(L"補正パラメーターファイル", xmlText(run.parameterFile));
  row(L"パラメーター識別番号", formatText(L"%d", run.parameterId));
  row(L"パラメーターファイルの表題", L"<pre>" + xmlText(run.headerText) + L"</pre>");
  row(L"入力フォルダー", xmlText(run.inputFolder));
  row(L"出力フォルダー", xmlText(run.outputFolder));
  // Here a missing fallback zone reads as the word for none instead of zoneText's dash.
  row(L"系が決まらないファイルの系", summary.fallbackZone > 0 ? zoneText(summary.fallbackZone)
                                                              : std::wstring(L"なし"));
  return out + L"</table>\n";
}

std::wstring summaryTable(const RunSummary& summary) {
  // These two counts are shown only for a cancelled run; a file that never started counts as not
  // started whatever its result says.
  int cancelled = 0;
  int notStarted = 0;
  for (const FileOutcome& file : summary.files) {
    if (!file.started) ++notStarted;
    else if (file.result == FileResult::Cancelled) ++cancelled;
  }
  std::wstring out = L"<table class=\"summary\">\n";
  out += L"<tr><th>DMファイル</th>" + numberCell(countText(static_cast<long long>(summary.files.size()))) +
         L"<th>座標点</th>" + numberCell(countText(summary.points())) + L"</tr>\n";
  out += L"<tr><th>補正したファイル</th>" + numberCell(countText(summary.corrected)) +
         L"<th>補正した座標点</th>" + numberCell(countText(summary.pointsCorrected())) + L"</tr>\n";
  out += L"<tr><th>補正しなかったファイル</th>" + numberCell(countText(summary.refused)) +
         L"<th>補正できなかった座標点</th>" + numberCell(countText(summary.pointsNotCorrected())) +
         L"</tr>\n";
  out += L"<tr><th>失敗したファイル</th>" + numberCell(countText(summary.failed)) +
         L"<th>補正できなかった図郭点</th>" + numberCell(countText(summary.cornersNotCorrected())) +
         L"</tr>\n";
  // Counted over every file; the row's second pair of cells stays empty so that each row has four
  // cells.
  int replaced = 0;
  for (const FileOutcome& file : summary.files) {
    if (file.replacedEarlierOutput) ++replaced;
  }
  out += L"<tr><th>以前の出力を上書きしたファイル</th>" + numberCell(countText(replaced)) +
         L"<th></th><td></td></tr>\n";
  // The row for cancelled and unprocessed files appears only when the run was cancelled.
  if (summary.cancelled) {
    out += L"<tr><th>中断したファイル</th>" + numberCell(countText(cancelled)) +
           L"<th>処理しなかったファイル</th>" + numberCell(countText(notStarted)) + L"</tr>\n";
  }
  return out + L"</table>\n";
}

// The order of the files table: the files that need attention first (failed, refused, partly
// corrected, cancelled, not started), then the corrected ones; run order within each.
int tableRank(SheetLook look) {
  // A lower rank sorts earlier, so failed files head the table and corrected files end it.
  switch (look) {
    case SheetLook::Failed: return 0;
    case SheetLook::Refused: return 1;
    case SheetLook::PartlyCorrected: return 2;
    case SheetLook::Cancelled: return 3;
    case SheetLook::NotStarted: return 4;
    case SheetLook::Corrected: return 5;
  }
  // A value outside the listed looks sorts with the corrected files.
  return 5;
}

// The number is the file's 1-based place in run order, not its row in the sorted table, so a
// failed eighth file shows "8" in the first row.
std::wstring fileRow(std::size_t number, const FileOutcome& file, const std::wstring& name) {
  const SheetLook look = sheetLookOf(file);
  // Rows that need no attention get class ok, which the filter rule hides.
  std::wstring out = needsAttention(look) ? L"<tr>" : L"<tr class=\"ok\">";
  out += numberCell(countText(static_cast<long long>(number)));
  out += cell(name);
  out += L"<td>" + statusBadge(look) + L"</td>";
  out += L"<td class=\"reason\">" + xmlText(file.reason) + L"</td>";
  out += file.replacedEarlierOutput ? L"<td><span class=\"replaced\">上書き</span></td>"
                                    : L"<td></td>";
  out += numberCell(zoneText(file.zone));
  // A file that never started has no counts: four empty cells keep the columns aligned.
  if (file.started) {
    out += numberCell(countText(file.points)) + numberCell(countText(file.pointsCorrected)) +
           numberCell(countText(file.pointsNotCorrected)) +
           numberCell(countText(file.cornersNotCorrected));
  } else {
    out += numberCell(L"") + numberCell(L"") + numberCell(L"") + numberCell(L"");
  }
  // The mean shift is each sum divided by the corrected points, for example a north sum of 0.3 m
  // over 100 points gives 0.003; a file with no corrected point gets three empty cells instead of
  // a division by zero.
  if (file.pointsCorrected > 0) {
    const double count = static_cast<double>(file.pointsCorrected);
    out += numberCell(metres(file.shiftSumNorth / count, 3)) +
           numberCell(metres(file.shiftSumEast / count, 3)) +
           numberCell(metres(file.shiftMaxMetres, 3));
  } else {
    out += numberCell(L"") + numberCell(L"") + numberCell(L"");
  }
  return out + L"</tr>\n";
}

// The table of the files, those that need attention first, with a choice of showing every file
// or only those: two radio buttons and a style rule, which work in any browser without a script
// or a network.
std::wstring filesTable(const RunDescription& run, const RunSummary& summary) {
  // Indices are sorted rather than the files, so fileRow can still number each file by its run
  // position.
  std::vector<std::size_t> order(summary.files.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // stable_sort keeps run order among files of equal rank.
  std::stable_sort(order.begin(), order.end(), [&summary](std::size_t a, std::size_t b) {
    return tableRank(sheetLookOf(summary.files[a])) < tableRank(sheetLookOf(summary.files[b]));
  });
  // The count shown in the attention button's label.
  int attention = 0;
  for (const FileOutcome& file : summary.files) {
    if (needsAttention(sheetLookOf(file))) ++attention;
  }
  std::wstring out = L"<div class=\"filter\">\n";
  // The radio inputs come before the table inside the same div because the ~ selector of the
  // filter rule only matches later siblings; the show-all button starts checked, so every row
  // shows at first.
  out += formatText(
      L"<input type=\"radio\" name=\"filter\" id=\"show-all\" checked=\"checked\"/>"
      L"<label for=\"show-all\">すべて（%d）</label>\n"
      L"<input type=\"radio\" name=\"filter\" id=\"show-attention\"/>"
      L"<label for=\"show-attention\">要確認だけ（%d）</label>\n",
      static_cast<int>(summary.files.size()), attention);
  out += L"<table class=\"files\">\n<thead><tr><th>No.</th><th>ファイル</th><th>状態</th>"
         L"<th>理由</th><th>出力</th><th>系</th><th>座標点</th><th>補正済み</th><th>未補正</th>"
         L"<th>未補正の図郭点</th><th>平均移動量 X（北）m</th><th>平均移動量 Y（東）m</th>"
         L"<th>最大移動量 m</th></tr></thead>\n<tbody>\n";
  // Each row's number is its index plus one.
  for (std::size_t i : order) {
    out += fileRow(i + 1, summary.files[i], reportFileName(run, summary.files[i]));
  }
  return out + L"</tbody>\n</table>\n</div>\n";
}

std::wstring lookLegend() {
  std::wstring out = L"<ul class=\"legend\">";
  // The swatches use the same fill and stroke as the status badges and the map frames.
  for (SheetLook look : {SheetLook::Corrected, SheetLook::PartlyCorrected, SheetLook::Refused,
                         SheetLook::Failed, SheetLook::Cancelled}) {
    out += formatText(
        L"<li><span class=\"swatch\" style=\"background: %s; border-color: %s\"></span>%s</li>",
        sheetLookFill(look), sheetLookStroke(look), sheetLookName(look));
  }
  out += L"<li><span style=\"color: #d50000; font-weight: bold\">×</span> "
         L"補正できなかった座標点・図郭点</li>";
  out += L"<li><span style=\"color: #1a4d8f; font-weight: bold\">→</span> 平均移動量</li>";
  return out + L"</ul>\n";
}

// The names a map could not write, folded away (there may be thousands).
std::wstring unlabelledList(const std::vector<std::wstring>& names) {
  // With no names, no details element is written at all.
  if (names.empty()) return L"";
  std::wstring out = formatText(
      L"<details><summary>地図に名前を書く場所がない図郭 %d 個（図郭にマウスを重ねると名前が"
      L"出ます）</summary>\n<ul class=\"names\">",
      static_cast<int>(names.size()));
  for (const std::wstring& name : names) out += L"<li>" + xmlText(name) + L"</li>";
  return out + L"</ul>\n</details>\n";
}

// Folded away when long: each file may have up to a thousand such places.
std::wstring outsideList(const std::vector<OutsidePlace>& places) {
  if (places.empty()) return L"";
  // A list of 20 places or fewer starts open; a longer one starts folded.
  std::wstring out = formatText(
      L"<details%s><summary>地図の範囲の外にある、補正できなかった座標点・図郭点 %d 個"
      L"</summary>\n<table class=\"outside\">\n<thead><tr><th>ファイル</th><th>X（北）m</th>"
      L"<th>Y（東）m</th></tr></thead>\n<tbody>\n",
      places.size() <= 20 ? L" open=\"open\"" : L"", static_cast<int>(places.size()));
  for (const OutsidePlace& place : places) {
    out += L"<tr>" + cell(place.fileName) + numberCell(metres(place.place.north, 3)) +
           numberCell(metres(place.place.east, 3)) + L"</tr>\n";
  }
  return out + L"</tbody>\n</table>\n</details>\n";
}

std::wstring maps(const RunSummary& summary) {
  // The sheets by zone, in zone order; files without a zone or without corners have no place.
  std::map<int, std::vector<const FileOutcome*>> byZone;
  int unplaced = 0;
  for (const FileOutcome& file : summary.files) {
    // A file is placed only with a positive zone and corners that were read; every other file
    // counts toward the unplaced note.
    if (file.zone > 0 && file.cornersRead) {
      byZone[file.zone].push_back(&file);
    } else {
      ++unplaced;
    }
  }
  std::wstring out = L"<h2>図郭の位置</h2>\n";
  out += L"<p>各系の平面直角座標（X は北、Y は東）での図郭の位置です。補正前の図郭の枠を、"
         L"ファイルの状態の色で示します。重なった図郭は、小さい図郭と確認が必要な図郭を上に"
         L"描き、確認が必要な図郭と同じ場所にほかの図郭がある図郭の枠は、いちばん上にもう一度"
         L"描きます（同じ場所の枠は少しずつ内側に）。</p>\n";
  out += lookLegend();
  for (const auto& [zone, files] : byZone) {
    const ZoneMap map = drawZoneMap(zone, files);
    // A zone whose map was not drawn gets no heading, caption or lists either.
    if (!map.drawn) continue;
    out += L"<h3>" + zoneText(zone) + L"</h3>\n" + map.svg;
    out += L"<p class=\"caption\">" + xmlText(map.caption) + L"</p>\n";
    out += unlabelledList(map.unlabelled);
    out += outsideList(map.outside);
  }
  // The note appears only when at least one file could not be placed.
  if (unplaced > 0) {
    out += formatText(L"<p class=\"caption\">系または図郭の座標が分からない %d ファイルは、"
                      L"地図に表示していません。</p>\n",
                      unplaced);
  }
  return out;
}

}  // namespace

std::string runReportHtml(const RunDescription& run, const RunSummary& summary) {
  // The namespace, xml:lang and self-closed meta tag keep the page valid as XML as well as HTML.
  std::wstring page =
      L"<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"ja\" xml:lang=\"ja\">\n"
      L"<head>\n<meta charset=\"utf-8\"/>\n<title>座標補正の結果</title>\n<style>\n";
  page += kStyle;
  page += L"</style>\n</head>\n<body>\n<h1>座標補正の結果</h1>\n";
  // The dry-run and cancelled notices are independent, so a cancelled dry run shows both.
  if (run.dryRun) {
    page += L"<p class=\"notice\">試しの実行（--dry-run）です。確認・読み込み・補正は実際の実行と"
            L"同じですが、出力フォルダーには何も書き込んでいません。</p>\n";
  }
  if (summary.cancelled) {
    page += L"<p class=\"notice\">実行は中断されました。中断したファイルと、その後のファイル"
            L"（未処理）は出力されていません。</p>\n";
  }
  page += L"<h2>集計</h2>\n" + summaryTable(summary);
  page += maps(summary);
  page += L"<h2>ファイル</h2>\n";
  page += L"<p>確認が必要なファイル（補正しなかった・失敗した・一部の点を補正できなかった・"
          L"中断した・処理しなかったファイル）を先に、それぞれ実行の順（No.）に並べています。"
          L"「上書き」は、出力フォルダーにあった同じ名前のファイルを、この実行の補正結果で"
          L"置き換えたことを示します。移動量は、補正できた座標点について、書き込んだ位置と"
          L"読み込んだ位置の差です（どちらも、ファイルの図郭の原点からの値を座標単位で換算した"
          L"位置）。</p>\n";
  page += filesTable(run, summary);
  page += L"<h2>実行の条件</h2>\n" + runTable(run, summary);
  page += L"</body>\n</html>\n";
  // The wide page is converted to UTF-8, the charset its meta tag declares.
  return wideToUtf8(page);
}
