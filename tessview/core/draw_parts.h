#pragma once
// The parts a tessellation draw is made in, where one draw of every patch
// would go wrong or grow slow on the driver. Pure; needs no GL context.
//
// Mesa's tessellation (llvmpipe and zink alike) works through a draw in
// batches of floor(4096 / P) patches (P vertices a patch), counted from the
// draw's first vertex; gl_PrimitiveID starts again at 0 in each batch, and
// past 65536 tessellated vertices in one batch the evaluation stage's
// outputs alias vertex i mod 65536, so patches are drawn with the wrong
// inputs, and such a draw also costs more than linearly. A scene is
// therefore drawn in parts where, and only where, one of its batches would
// hold more than 65536 tessellated vertices: each part's batches then hold
// at most that many (a patch alone may have more). Draws of many batches
// that each stay within the bound are right and cost no more than their
// parts would (measured on llvmpipe), so they stay one draw.

#include "tessview/core/rules.h"
#include "tessview/core/tess_settings.h"

#include <string>
#include <vector>

namespace tessview {

// The patches first .. first + count - 1, drawn in one glDrawArrays.
struct DrawPart {
  int first = 0;
  int count = 0;
  bool operator==(const DrawPart& other) const {
    return first == other.first && count == other.count;
  }
};

// Mesa's bounds.
constexpr int kBatchVertices = 4096;       // input vertices a batch
constexpr long long kPartVertices = 65536; // tessellated vertices a batch keeps apart

// The patches in one of Mesa's batches: floor(4096 / P), at least 1.
int patchesABatch(int verticesPerPatch);

// Each patch's tessellated vertices (the point-mode count of the rules,
// 0 for a discarded patch), for a layout's domain and spacing.
std::vector<long long> tessellatedVertices(const TessSettings& layout,
                                           const std::vector<PatchLevels>& levels, int maxLevel);

// Consecutive parts over every patch, in order: a part ends before the patch
// that would take the batch it falls in (counted from the part's first
// patch) past kPartVertices vertices. One part where no batch would; none
// for no patches.
std::vector<DrawPart> drawParts(const std::vector<long long>& vertices, int verticesPerPatch);

// Parts over some patches alone (patches: increasing numbers): each run of
// consecutive patches, split as drawParts splits it, where every patch has
// the same number of tessellated vertices. For a capture of a few patches.
std::vector<DrawPart> partsOfPatches(const std::vector<int>& patches, long long vertices,
                                     int verticesPerPatch);

// Whether one draw of all of it would put more than kPartVertices vertices
// in one batch, and so lose patches.
bool oneDrawAliases(const std::vector<long long>& vertices, int verticesPerPatch);

// How a scene is drawn on a driver with Mesa's batches: in drawParts'
// parts, or in one draw when the stages read gl_PrimitiveID, since a part
// numbers its patches from 0 again (one draw of many batches does too, but
// as the driver does, which the check reports). oneDrawAliases: drawn so in
// one draw that loses patches.
struct BatchedDraw {
  std::vector<DrawPart> parts; // one part of every patch for one draw
  bool oneDrawAliases = false;
};
BatchedDraw batchedDraw(const std::vector<long long>& vertices, int verticesPerPatch,
                        bool readsPrimitiveId);

// For stages that read gl_PrimitiveID, drawn on a driver with Mesa's
// batches: the patches a batch, after which it starts again at 0, when a
// draw of every patch takes more than one batch; 0 otherwise.
int primitiveIdRestartsEvery(int patches, int verticesPerPatch, bool readsPrimitiveId);

// The information line for a picture drawn in parts (empty for one part):
// "driver: drawn in 3 parts; one draw of this scene loses patches on this
// driver past 65536 tessellated vertices".
std::string partsLine(size_t parts);

} // namespace tessview
