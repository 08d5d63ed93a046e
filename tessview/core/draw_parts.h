#pragma once
// The parts a tessellation draw is made in, where one draw of every patch
// would go wrong or grow slow on the driver. Pure; needs no GL context.
//
// Mesa's tessellation (llvmpipe and zink alike) works through a draw in
// batches of floor(4096 / P) patches (P vertices a patch), counted from the
// draw's first vertex; gl_PrimitiveID starts again at 0 in each batch, and
// past 65536 tessellated vertices in one batch the evaluation stage's
// outputs alias vertex i mod 65536, so patches are drawn with the wrong
// inputs. Its cost also grows faster than the draw. A part is therefore at
// most one batch and at most 65536 tessellated vertices: such draws are
// right, and their cost adds up linearly.

#include "rules.h"
#include "tess_settings.h"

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
constexpr int kBatchVertices = 4096;          // input vertices a batch
constexpr long long kPartVertices = 65536;    // tessellated vertices a batch keeps apart

// The patches in one of Mesa's batches: floor(4096 / P), at least 1.
int patchesABatch(int verticesPerPatch);

// Each patch's tessellated vertices (the point-mode count of the rules,
// 0 for a discarded patch), for a layout's domain and spacing.
std::vector<long long> tessellatedVertices(const TessSettings& layout,
                                           const std::vector<PatchLevels>& levels, int maxLevel);

// Consecutive parts over every patch, in order, each as many patches as
// fit: at most patchesABatch(P) and at most kPartVertices vertices (a
// patch alone may have more). None for no patches.
std::vector<DrawPart> drawParts(const std::vector<long long>& vertices, int verticesPerPatch);

// Why a scene is drawn in parts: whether one draw of all of it would put
// more than kPartVertices vertices in one batch (and so lose patches), or
// only hold more patches than a batch.
bool oneDrawAliases(const std::vector<long long>& vertices, int verticesPerPatch);

// The information line for a picture drawn in parts (empty for one part):
// "driver: drawn in 3 parts; one draw of this scene loses patches on this
// driver past 65536 tessellated vertices", or, when only the patch count is
// the reason, "driver: drawn in 3 parts; one draw of this scene costs more
// than linearly on this driver past 1365 patches".
std::string partsLine(size_t parts, bool aliases, int verticesPerPatch);

} // namespace tessview
