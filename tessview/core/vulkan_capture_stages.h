#pragma once
// The capture stages for Vulkan: the same additions as capture_stages.h and
// coordinate_stages.h make for GL, in GLSL for Vulkan, with the records
// written to a storage buffer from the evaluation stage instead of by
// transform feedback. Pure text (its GLSL in
// tessview/shaders/vulkan_capture.glsl); no Vulkan.
//
// Why a storage buffer: it needs only vertexPipelineStoresAndAtomics (a core
// feature) and no extension, the records need no geometry stage to keep one
// a patch (the level record is written at its patch's index), and the same
// declaration serves both captures. Transform feedback works on lavapipe
// too, but is an extension with its own buffers, queries and pipeline state.
//
// The storage buffer, at set 0, binding 2 (the input contract uses 0 and 1):
//   layout(std430, set = 0, binding = 2) buffer TessviewRecords {
//     uint tessview_count;      // records made (may exceed the room)
//     uint tessview_unused[3];  // the records start at byte 16
//     float tessview_records[]; // kVulkanRecordFloats floats a record
//   };
// A coordinate record: the patch's number, gl_TessCoord (3), gl_Position
// (4). A level record, at index patch: 1 (written), the patch's number, the
// four outer levels and the two inner as the control stage wrote them.
//
// Patches are numbered from gl_VertexIndex as on GL (capture_stages.h): the
// vertex stage writes `tessview_vertex` (location 31), the control stage
// `patch out int tessview_patchNumber` (location 29); the level capture's
// patch outputs take locations 23 to 28, and the surface capture's
// evaluation output location 15. A Vulkan program always has a
// control stage, so the evaluation stage reads the number from it.

#include <string>

namespace tessview {

constexpr int kVulkanRecordFloats = 8;
constexpr int kVulkanRecordBinding = 2;

// The vertex stage with its main renamed and ours after it, which numbers
// the vertex; false, with error set, as numberedVertexStage.
bool vulkanNumberedVertexStage(const std::string& source, std::string& wrapped, std::string& error);

// The control stage with the patch number's declaration and first statement;
// with levels, also the level capture's additions (its level writes go to
// patch outputs of ours, GL's own levels are level: 1 for the level capture,
// kSurfaceCaptureLevel for the surface capture). False as
// findControlStageSites.
bool vulkanNumberedControlStage(const std::string& source, bool levels, std::string& wrapped,
                                std::string& error, int level = 1);

// The program's evaluation stage, wrapped to write one coordinate record a
// vertex in point mode; false, with error set, when it has no main.
bool vulkanCoordinateEvaluationStage(const std::string& source, std::string& wrapped,
                                     std::string& error);

// The surface capture (surface_stages.h, on Vulkan): the program's
// evaluation stage, wrapped to pass its patch's number on (location 15:
// a geometry stage takes inputs at locations 0 to 15 alone),
// and a geometry stage of ours that writes one record a vertex of each
// primitive (corners vertices: 3 triangles, 2 lines, 1 points), the
// primitive's records together: the patch's number, three zeros,
// gl_Position. False, with error set, when the stage has no main.
bool vulkanSurfaceEvaluationStage(const std::string& source, std::string& wrapped,
                                  std::string& error);
std::string vulkanSurfaceGeometryStage(int corners);

// The level capture's evaluation stage (isolines, point mode): one level
// record a patch.
std::string vulkanLevelEvaluationStage();

} // namespace tessview
