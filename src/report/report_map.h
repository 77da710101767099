// The map of one zone in the HTML run report: an inline SVG drawing of every sheet's outline at
// its place in the zone's plane coordinates (north up), coloured by what became of the file, with
// an arrow for the sheet's mean shift, exaggerated so that it shows, and a cross where a point or
// a corner could not be corrected.
#pragma once

#include <string>
#include <vector>

#include "common/coord_point.h"
#include "run/file_outcome.h"

// How the report colours and names what became of a file.
enum class SheetLook { Corrected, PartlyCorrected, Refused, Failed, Cancelled, NotStarted };

// Corrected files with points or corners that could not be corrected look PartlyCorrected.
SheetLook sheetLookOf(const FileOutcome& file);

// The Japanese word for a look ("補正済み", "一部補正できず", "補正不可", "失敗", "中断",
// "未処理").
const wchar_t* sheetLookName(SheetLook look);

// The colours of a look: the outline's fill and stroke (CSS colours).
const wchar_t* sheetLookFill(SheetLook look);
const wchar_t* sheetLookStroke(SheetLook look);

// A sheet's name as the map writes it: its box in the drawing's pixels (y down).
struct MapLabel {
  std::wstring name;
  double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
};

// A place where a point or corner could not be corrected that lies outside the drawn area: listed
// under the map instead of drawn.
struct OutsidePlace {
  std::wstring fileName;
  CoordPoint place;  // metres, the file's zone
};

struct ZoneMap {
  std::wstring svg;        // the <svg> element, ready to be put into the page
  std::wstring caption;    // one line in Japanese: the extent shown and the arrows' scale
  bool drawn = false;      // false when no sheet of the zone has known corners
  std::vector<MapLabel> labels;          // the names written on the map; no two overlap
  std::vector<std::wstring> unlabelled;  // names of sheets without room for a label (in hover
                                         // titles and a list under the map)
  std::vector<OutsidePlace> outside;     // uncorrected places outside the drawn area
};

// Where the map puts a place: metres of the zone's plane (east = Y, north = X) to pixels of the
// drawing (x to the right, y down), north up and east to the right, one scale for both axes. A
// step of its own, without drawing, so that a test holds the map to that.
struct MapFrame {
  double minEast = 0.0, maxEast = 0.0, minNorth = 0.0, maxNorth = 0.0;  // shown, metres
  double spanEast = 0.0;    // maxEast - minEast as the frame measured it, metres
  double scale = 1.0;       // pixels per metre, on both axes
  double left = 0.0;        // x of the drawing's west edge
  double top = 0.0;         // y of its north edge
  double drawWidth = 0.0;   // of the drawing, pixels
  double drawHeight = 0.0;
  double width = 0.0;       // of the whole picture, margins and legend included
  double height = 0.0;

  double x(double east) const { return left + (east - minEast) * scale; }
  double y(double north) const { return top + (maxNorth - north) * scale; }
};

// The frame for places from minEast to maxEast and minNorth to maxNorth (metres): 6 % of the
// longer span added all round, scaled to fit 640 × 520 pixels, centred across a picture at least
// 360 pixels wide.
MapFrame mapFrameFor(double minEast, double maxEast, double minNorth, double maxNorth);

// Draws the sheets of one zone; every file given has its corners read. Every outline is filled
// opaquely in its status colour (overlapping sheets never blend into another status's colour):
// larger sheets first, and at about equal size the files that need attention on top; their
// outlines, and those of sheets that share their place with another (one inside the other), are
// drawn once more over everything. A name is written inside its outline at its north-west corner,
// or below the names already there, only where it fits and overlaps no other name; the rest are
// listed in `unlabelled`. Sheets drawn too small for an arrow get none. Crosses mark uncorrected
// places inside the drawn area; the others are listed in `outside`.
ZoneMap drawZoneMap(int zone, const std::vector<const FileOutcome*>& sheets);

// True for a look that needs the user's attention (anything but Corrected).
bool needsAttention(SheetLook look);

// The XML text of wide text: '&', '<', '>', '"' and '\'' as character references.
std::wstring xmlText(const std::wstring& text);
