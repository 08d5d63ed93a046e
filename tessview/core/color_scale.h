#pragma once
// The colours of tessview's own passes (overlay_passes.h): the fixed
// palette, the scale of levels, each patch's own colour and the legend of
// the scale. Pure: no GL.
//
// Colour by levels: a patch takes the colour of its largest effective level
// (the segment counts of rules.h effectiveLevels, over the levels its domain
// uses) on a fixed scale from 1 to GL_MAX_TESS_GEN_LEVEL that gives every
// integer level a colour of its own: the hue turns evenly from blue (1)
// through cyan, green, yellow and red to magenta (the maximum), and the
// lightness steps through five values level by level, so levels near each
// other differ in lightness and levels of equal lightness (five apart) in
// hue. A patch whose largest count is the highest its
// spacing allows (GL_MAX_TESS_GEN_LEVEL, one less for fractional_odd) is
// drawn striped; a patch GL discards makes no primitive, so it is crossed
// out instead, over its corners.
//
// Colour by patches gives each patch a colour of its own, except in the
// subdiv scene, where it tells the patches' kinds apart: regular patches,
// end caps and transition patches (those with a finer neighbour along an
// edge), each kind a colour, with a legend of the three.

#include "tessview/core/provenance.h"
#include "tessview/core/rules.h"
#include "tessview/subdiv/subdiv_patches.h"
#include "tessview/core/tess_settings.h"

#include <string>
#include <vector>

namespace tessview {

struct Color {
  float r, g, b;
};

// The palette (all distinct from the built-in stages' yellow and from one
// another).
extern const Color kWireOverFill;   // the wireframe over a fill: white
extern const Color kDotColor;       // vertex dots: orange
extern const Color kEdgeColors[4];  // the single patch's edges, by outer level index
extern const Color kDirectionColor; // the u, v, w arrows and their letters
extern const Color kOutlineColor;   // the outline of an isoline patch's square
extern const Color kCrackColor;     // cracks: red
extern const Color kDiscardedColor; // the cross over a discarded patch
extern const Color kStripeColor;    // the stripes over a patch at the maximum

// The scale's colour at a count (counts outside 1..maxLevel are clamped):
// for maxLevel 64, any two counts' colours lie at least 0.16 apart in RGB
// (Euclidean, channels 0 to 1).
Color levelColor(int count, int maxLevel);

// A patch's own colour: hues a golden-ratio turn apart, so patches with
// neighbouring indices always differ strongly.
Color patchColor(int patch);

// The subdiv scene's kinds of patch: steel blue, rose and green.
extern const Color kRegularPatchColor;
extern const Color kEndCapColor;
extern const Color kTransitionPatchColor;
// A subdiv patch's kind colour: a patch with a transition edge is a
// transition patch whatever its type (OpenSubdiv makes end caps only at the
// last level, which has no finer neighbour).
Color subdivPatchColor(const SubdivPatchInfo& patch);

struct LevelColoring {
  Color color;
  int largest = 0;        // the largest effective level (0: discarded)
  bool atMaximum = false; // striped
  bool discarded = false; // crossed
};
// The colouring of one patch by its levels, with the domain and spacing of
// layout (its levels are not used).
LevelColoring colorByLevels(const TessSettings& layout, const PatchLevels& levels, int maxLevel);
// The same from the patch's trace (provenance.h), as a check keeps it.
LevelColoring colorOfTrace(const TessSettings& layout, const LevelTrace& trace, int maxLevel);

// The legend of the level scale, top to bottom: about seven counts evenly
// apart on a logarithmic scale (1, 2, 4, ... 64 for a maximum of 64), as
// most of what is worth seeing happens at small levels, the last of them
// the maximum; then the two marks.
struct LegendEntry {
  enum Kind { Level, Maximum, Discarded };
  Kind kind;        // Level: a plain swatch
  Color color;      // the swatch (Maximum: striped with kStripeColor)
  std::string text; // "8", "64: the maximum", "discarded"
};
std::vector<LegendEntry> levelLegend(int maxLevel);

// The legend of the subdiv scene's kinds: "regular", "end cap" and
// "transition", plain swatches.
std::vector<LegendEntry> subdivLegend();

} // namespace tessview
