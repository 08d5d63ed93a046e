/*
 * Maps a patch's index, subdivision kind or tessellation levels to an RGB colour, and builds the
 * legends from the same functions and constants, so that swatches match the patches drawn.
 * colorByLevels traces the levels and hands the trace to colorOfTrace, which finds the largest
 * segment count and asks levelColor for its place on the scale. Nothing is kept between calls: a
 * colour depends on the arguments alone.
 */
#include "tessview/core/color_scale.h"

#include "tessview/core/provenance.h"

#include <algorithm>
#include <cmath>

namespace tessview {

const Color kWireOverFill = {1.0f, 1.0f, 1.0f};
const Color kDotColor = {1.0f, 0.5f, 0.0f};
const Color kEdgeColors[4] = {
    {0.25f, 0.55f, 1.0f}, {0.2f, 0.9f, 0.3f}, {0.95f, 0.3f, 0.95f}, {0.2f, 0.9f, 0.9f}};
const Color kDirectionColor = {0.85f, 0.85f, 0.85f};
const Color kOutlineColor = {0.5f, 0.5f, 0.55f};
const Color kCrackColor = {1.0f, 0.1f, 0.1f};
const Color kDiscardedColor = {1.0f, 0.55f, 0.75f};
const Color kStripeColor = {0.0f, 0.0f, 0.0f};
const Color kRegularPatchColor = {0.45f, 0.6f, 0.8f};
const Color kEndCapColor = {0.85f, 0.3f, 0.55f};
const Color kTransitionPatchColor = {0.3f, 0.8f, 0.35f};

namespace {

// HSL (hue in turns, saturation 1) to RGB.
Color fromHsl(double hue, double lightness) {
  const double chroma = (1.0 - std::fabs(2.0 * lightness - 1.0));
  // Subtracting the floor wraps negative hues, which levelColor does pass: its last level has hue
  // -1/6, which becomes 5/6, magenta.
  const double h = (hue - std::floor(hue)) * 6.0;
  const double x = chroma * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0));
  double r = 0, g = 0, b = 0;
  // A tiny negative hue can round to a full turn, making h exactly 6; the remainder brings it back
  // to sector 0.
  switch (static_cast<int>(h) % 6) {
  case 0:
    r = chroma, g = x;
    break;
  case 1:
    r = x, g = chroma;
    break;
  case 2:
    g = chroma, b = x;
    break;
  case 3:
    g = x, b = chroma;
    break;
  case 4:
    r = x, b = chroma;
    break;
  default:
    r = chroma, b = x;
    break;
  }
  // Added to every channel, m puts the mean of the largest and smallest at lightness. Lightness
  // 0.3 gives chroma 0.6 and m 0; lightness 0.7 gives chroma 0.6 and m 0.4.
  const double m = lightness - chroma / 2.0;
  return {static_cast<float>(r + m), static_cast<float>(g + m), static_cast<float>(b + m)};
}

} // namespace

Color levelColor(int count, int maxLevel) {
  // Found by search over hue ranges and lightness steps: the widest margin
  // between any two of 64 levels with the hue in order from blue.
  constexpr int kSteps = 5;
  constexpr double kFirstLightness = 0.3, kLightnessStep = 0.1;
  constexpr double kBlue = 240.0 / 360.0, kTurn = 300.0 / 360.0;
  // At least 2, so that the division by top - 1 below is never by zero.
  const int top = std::max(maxLevel, 2);
  const int i = std::min(std::max(count, 1), top) - 1;
  const double along = static_cast<double>(i) / static_cast<double>(top - 1);
  // Count 8 of 64 has i = 7: the hue is 0.667 - 0.833 * 7 / 63 = 0.574 and the lightness 0.3 + 0.1
  // * 2 = 0.5.
  return fromHsl(kBlue - kTurn * along, kFirstLightness + kLightnessStep * (i % kSteps));
}

Color patchColor(int patch) {
  // HSV with saturation 0.6 and value 0.9, the hue stepping by the golden
  // ratio's fraction.
  const double turn = 0.6180339887498949;
  double h = 0.13 + turn * static_cast<double>(patch);
  // Only the fraction of a turn counts: patches 0, 1 and 2 get the hues 0.13, 0.748 and 0.366.
  h = (h - std::floor(h)) * 6.0;
  const int sector = static_cast<int>(h) % 6;
  const float f = static_cast<float>(h - std::floor(h));
  const float v = 0.9f, s = 0.6f;
  const float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
  switch (sector) {
  case 0:
    return {v, t, p};
  case 1:
    return {q, v, p};
  case 2:
    return {p, v, t};
  case 3:
    return {p, q, v};
  case 4:
    return {t, p, v};
  default:
    return {v, p, q};
  }
}

Color subdivPatchColor(const SubdivPatchInfo& patch) {
  if (patch.transitionEdges != 0)
    return kTransitionPatchColor;
  return patch.type == SubdivPatchType::EndCap ? kEndCapColor : kRegularPatchColor;
}

LevelColoring colorByLevels(const TessSettings& layout, const PatchLevels& levels, int maxLevel) {
  return colorOfTrace(layout, traceLevels(layout, levels, maxLevel), maxLevel);
}

LevelColoring colorOfTrace(const TessSettings& layout, const LevelTrace& trace, int maxLevel) {
  LevelColoring c;
  // discardedBy is negative for a patch that is drawn. Returning here leaves largest at 0 and
  // atMaximum false.
  if (trace.discardedBy >= 0) {
    c.discarded = true;
    c.color = kDiscardedColor;
    return c;
  }
  // trace.segments: inner[0], inner[1], outer[0] .. outer[3]; 0 where unused.
  for (int k = 0; k < 6; ++k) {
    if (trace.segments[k] == 0)
      continue;
    c.largest = std::max(c.largest, trace.segments[k]);
    // Isolines count their lines as equal spacing does.
    const Spacing spacing =
        layout.domain == Domain::Isolines && k == 2 ? Spacing::Equal : layout.spacing;
    // Each count is held against the top of its own spacing: with a maximum of 64, fractional_odd
    // ends at 63, so 63 already marks the patch.
    const int top = effectiveSegments(static_cast<float>(maxLevel), spacing, maxLevel);
    c.atMaximum = c.atMaximum || trace.segments[k] >= top;
  }
  c.color = levelColor(c.largest, maxLevel);
  return c;
}

std::vector<LegendEntry> levelLegend(int maxLevel) {
  std::vector<LegendEntry> entries;
  const int steps = 6;
  int previous = 0;
  for (int k = 0; k <= steps; ++k) {
    // The last step takes maxLevel itself, so rounding in pow cannot miss it.
    const int count = k == steps
                          ? maxLevel
                          : static_cast<int>(std::lround(std::pow(static_cast<double>(maxLevel),
                                                                  static_cast<double>(k) / steps)));
    // Small maxima round several steps to one count, and the repeats are dropped: a maximum of 8
    // gives 1, 2, 3, 4, 6, 8.
    if (count <= previous)
      continue;
    previous = count;
    // Compared by value and not by step, because an earlier step can reach the maximum: for a
    // maximum of 2, step 4 gives 1.59, rounded to 2, and the last step is then skipped as a
    // repeat.
    const bool top = count == maxLevel;
    entries.push_back({top ? LegendEntry::Maximum : LegendEntry::Level, levelColor(count, maxLevel),
                       top ? std::to_string(count) + ": the maximum" : std::to_string(count)});
  }
  entries.push_back({LegendEntry::Discarded, kDiscardedColor, "discarded"});
  return entries;
}

std::vector<LegendEntry> subdivLegend() {
  // The colours must stay those subdivPatchColor returns, one entry for each of its three results.
  return {{LegendEntry::Level, kRegularPatchColor, subdivPatchTypeName(SubdivPatchType::Regular)},
          {LegendEntry::Level, kEndCapColor, subdivPatchTypeName(SubdivPatchType::EndCap)},
          {LegendEntry::Level, kTransitionPatchColor, "transition"}};
}

} // namespace tessview
