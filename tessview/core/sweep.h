#pragma once
// --sweep: the settings a run of many pictures goes through, the names of
// their files and the contact sheet's layout. Pure: no GL, no file access.
//
// An AXIS is KEY=START:END:STEP (a range of levels) or KEY=A,B,... (a list):
//   inner, outer                   both inner levels, all four outer levels
//   inner1, inner2, outer1..outer4 one level
//   spacing                        equal, fractional_even, fractional_odd
//   domain                         triangles, quads, isolines
// Levels are decimal numbers 0 or above, as --inner and --outer take them
// (decimal.h). A range's values are START + i * STEP for i = 0, 1, ...
// (each computed so, not by repeated addition) up to END, which is reached
// when a value lies within a ten-thousandth of a step of it: that value is
// END itself. A STEP of 0 or below, an END below START, a repeated value in
// a list or two values a float cannot tell apart are refused.
//
// Several axes give their product, the first varying slowest (the last is
// the innermost loop), and each picture is named after the swept values in
// the order of the axes: "KEY=VALUE" joined by "-", plus ".png", e.g.
// "spacing=fractional_even-inner=2.5.png". A level is written as the
// shortest text that reads back as the same float (exponents without "+"
// or leading zeros: "1e20", "1e-5"), so distinct values give distinct
// names; names hold only [A-Za-z0-9._=-].

#include "tessview/core/tess_settings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tessview {

enum class SweepKey {
  Inner,
  Inner1,
  Inner2,
  Outer,
  Outer1,
  Outer2,
  Outer3,
  Outer4,
  Spacing,
  Domain
};

const char* sweepKeyName(SweepKey key); // "inner", "outer3", "spacing", ...

struct SweepValue {
  std::string text; // as file names and labels show it
  float level = 0.0f;
  Spacing spacing = Spacing::Equal;
  Domain domain = Domain::Triangles;
};

struct SweepAxis {
  SweepKey key = SweepKey::Inner;
  std::vector<SweepValue> values; // at least one, all distinct
};

// At most this many pictures a sweep (all its axes' product).
constexpr size_t kMaxSweepPictures = 10000;

// Parses one axis. False with error set to one line (without "tessview: ")
// naming the bad part and what is accepted.
bool parseSweep(const std::string& axisText, SweepAxis& axis, std::string& error);

// Whether the axes go together: no two set the same level (inner and
// inner1, say), and their product is at most kMaxSweepPictures. False with
// error set as above.
bool checkSweeps(const std::vector<SweepAxis>& axes, std::string& error);

// The number of pictures: the product of the axes' value counts.
size_t sweepCount(const std::vector<SweepAxis>& axes);

// Picture `picture` (0 to sweepCount - 1) of the product: its value of each
// axis set over base.
TessSettings sweepSettings(const std::vector<SweepAxis>& axes, size_t picture,
                           const TessSettings& base);
// Its file name, and its label: one "KEY=VALUE" line an axis.
std::string sweepFileName(const std::vector<SweepAxis>& axes, size_t picture);
std::vector<std::string> sweepLabel(const std::vector<SweepAxis>& axes, size_t picture);

// The shortest text that reads back as the float (see above).
std::string shortestText(float value);

// The contact sheet: a grid of cells, one a picture in sweep order, the
// last axis's values along each row (so a row holds one value of every
// other axis). A cell is the picture with its label under it: one line of
// kSheetLineHeight pixels an axis, kSheetPadding above and below.
constexpr int kSheetLineHeight = 13; // Dear ImGui's built-in font (text_overlay.h)
constexpr int kSheetPadding = 3;
constexpr int kMaxSheetSide = 16384;

struct SheetLayout {
  int columns = 0, rows = 0;
  int cellWidth = 0, cellHeight = 0; // the picture's width; its height and the label's
  int labelHeight = 0;
  long long width = 0, height = 0; // the sheet's
};
SheetLayout sheetLayout(const std::vector<SweepAxis>& axes, int pictureWidth, int pictureHeight);
// The sheet column and row of cell `picture`'s top left pixel (cells fill
// the sheet row by row).
long long sheetCellX(const SheetLayout& layout, size_t picture);
long long sheetCellY(const SheetLayout& layout, size_t picture);

// With --check, a cell whose picture has findings is framed in red: its
// outermost kSheetFrame pixels on every side, over the picture and label.
constexpr int kSheetFrame = 3;
// Paints that frame of cell `picture` into sheet (RGB rows, top first, the
// layout's size) in rgb.
void frameSheetCell(std::vector<uint8_t>& sheet, const SheetLayout& layout, size_t picture,
                    const uint8_t rgb[3]);

} // namespace tessview
