// Mesa's large-draw rules as lavapipe keeps them, measured with a Vulkan
// program of this test's own on tessview's Vulkan device (validation layer
// on), as mesa_large_draws_gl_test.cpp measures them on GL:
// - a draw is worked through in batches of floor(4096 / P) patches, counted
//   from its first vertex, and gl_PrimitiveID starts again at 0 in each;
// - past 65536 tessellated vertices in one batch, what the evaluation stage
//   passes on aliases (the primitives reaching the geometry stage carry
//   other patches' vertices), while its invocations and their storage
//   writes stay right, and the same patches drawn in parts of at most 65536
//   vertices come out right.
// Records are written to a storage buffer by the evaluation stage (one an
// invocation) and by a geometry stage (one a primitive); every record
// carries its patch's number from gl_VertexIndex, which stays right through
// a batch. The counts are the device's pipeline statistics. On devices
// other than lavapipe (VulkanContext::mesaBatches) the tests skip.

#include "tessview/core/draw_parts.h"
#include "tessview/core/rules.h"
#include "tessview/vk/vk_context.h"
#include "tessview/vk/vk_stages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tessview {
namespace {

// The level and patch size come as push constants; records go to two
// storage buffers, each a count and then the records from byte 16.
const char* const kPushConstants = R"(
layout(push_constant) uniform Draw { float level; int verticesPerPatch; };
)";
const char* const kRecordBuffers = R"(
struct Corner { int patchNumber; int evaluation; int control; int unused; vec4 position; };
layout(std430, set = 0, binding = 0) buffer Invocations {
  uint invocationCount; uint pad0[3]; Corner invocations[]; };
layout(std430, set = 0, binding = 1) buffer Primitives {
  uint primitiveCount; uint pad1[3]; Corner corners[]; };
)";

const char* const kVertex = R"(#version 450
layout(location = 0) out int vertexId;
void main() {
  vertexId = gl_VertexIndex;
  gl_Position = vec4(0.0);
}
)";
const char* const kControlBody = R"(
layout(vertices = 1) out;
layout(location = 0) in int vertexId[];
layout(location = 0) out int firstVertex[];
layout(location = 1) patch out int controlPrimitive;
void main() {
  firstVertex[gl_InvocationID] = vertexId[0];
  controlPrimitive = gl_PrimitiveID;
  gl_TessLevelOuter[0] = level;
  gl_TessLevelOuter[1] = level;
  gl_TessLevelOuter[2] = level;
  gl_TessLevelOuter[3] = level;
  gl_TessLevelInner[0] = level;
  gl_TessLevelInner[1] = level;
}
)";
// After the layout line: each invocation writes its record and passes the
// same values on.
const char* const kEvaluationBody = R"(
layout(location = 0) in int firstVertex[];
layout(location = 1) patch in int controlPrimitive;
layout(location = 0) flat out ivec3 ids;
void main() {
  int patchNumber = firstVertex[0] / verticesPerPatch;
  gl_Position = vec4(gl_TessCoord.xy, float(patchNumber), 1.0);
  ids = ivec3(patchNumber, gl_PrimitiveID, controlPrimitive);
  uint i = atomicAdd(invocationCount, 1u);
  if (i < uint(invocations.length()))
    invocations[i] = Corner(patchNumber, gl_PrimitiveID, controlPrimitive, 0, gl_Position);
}
)";
// Writes the corners of each triangle as they reach it.
const char* const kGeometryBody = R"(
layout(triangles) in;
layout(points, max_vertices = 1) out;
layout(location = 0) flat in ivec3 ids[];
void main() {
  uint t = atomicAdd(primitiveCount, 1u);
  for (int k = 0; k < 3; ++k)
    if (3u * t + uint(k) < uint(corners.length()))
      corners[3u * t + uint(k)] =
          Corner(ids[k].x, ids[k].y, ids[k].z, 0, gl_in[k].gl_Position);
}
)";

struct Corner {
  int32_t patch;
  int32_t evaluation;
  int32_t control;
  int32_t unused;
  float position[4];
};
static_assert(sizeof(Corner) == 32, "std430 layout of the shaders' Corner");

struct PushConstants {
  float level;
  int32_t verticesPerPatch;
};

// What one capture saw: the records and the device's counts over the draws.
struct Captured {
  std::vector<Corner> invocations;
  std::vector<Corner> corners; // three a triangle
  uint64_t patches = 0, evaluations = 0, geometryInvocations = 0;
};

// A host-visible storage buffer, mapped.
struct Buffer {
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  void* mapped = nullptr;
};

class MesaLargeDrawsVk : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(context.create(true, error)) << error;
    if (!context.mesaBatches())
      GTEST_SKIP() << "the device is not lavapipe (" << context.deviceName() << ", "
                   << context.driverName() << "): its large-draw rules are Mesa's";
    device = context.device();
    VkDescriptorSetLayoutBinding bindings[2]{};
    for (uint32_t b = 0; b < 2; ++b)
      bindings[b] = {b, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1,
                     VK_SHADER_STAGE_TESSELLATION_EVALUATION_BIT | VK_SHADER_STAGE_GEOMETRY_BIT,
                     nullptr};
    VkDescriptorSetLayoutCreateInfo setInfo{};
    setInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    setInfo.bindingCount = 2;
    setInfo.pBindings = bindings;
    ASSERT_EQ(vkCreateDescriptorSetLayout(device, &setInfo, nullptr, &setLayout), VK_SUCCESS);
    const VkPushConstantRange push{VK_SHADER_STAGE_TESSELLATION_CONTROL_BIT |
                                       VK_SHADER_STAGE_TESSELLATION_EVALUATION_BIT,
                                   0, sizeof(PushConstants)};
    VkPipelineLayoutCreateInfo layoutInfo{};
    layoutInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    layoutInfo.setLayoutCount = 1;
    layoutInfo.pSetLayouts = &setLayout;
    layoutInfo.pushConstantRangeCount = 1;
    layoutInfo.pPushConstantRanges = &push;
    ASSERT_EQ(vkCreatePipelineLayout(device, &layoutInfo, nullptr, &pipelineLayout), VK_SUCCESS);
    const VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 2};
    VkDescriptorPoolCreateInfo poolInfo{};
    poolInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    poolInfo.maxSets = 1;
    poolInfo.poolSizeCount = 1;
    poolInfo.pPoolSizes = &size;
    ASSERT_EQ(vkCreateDescriptorPool(device, &poolInfo, nullptr, &descriptorPool), VK_SUCCESS);
    VkDescriptorSetAllocateInfo allocate{};
    allocate.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
    allocate.descriptorPool = descriptorPool;
    allocate.descriptorSetCount = 1;
    allocate.pSetLayouts = &setLayout;
    ASSERT_EQ(vkAllocateDescriptorSets(device, &allocate, &descriptors), VK_SUCCESS);
    // No attachments: every pipeline here discards its primitives.
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    VkRenderPassCreateInfo pass{};
    pass.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
    pass.subpassCount = 1;
    pass.pSubpasses = &subpass;
    ASSERT_EQ(vkCreateRenderPass(device, &pass, nullptr, &renderPass), VK_SUCCESS);
    VkFramebufferCreateInfo target{};
    target.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
    target.renderPass = renderPass;
    target.width = target.height = target.layers = 1;
    ASSERT_EQ(vkCreateFramebuffer(device, &target, nullptr, &framebuffer), VK_SUCCESS);
    VkQueryPoolCreateInfo queries{};
    queries.sType = VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO;
    queries.queryType = VK_QUERY_TYPE_PIPELINE_STATISTICS;
    queries.queryCount = 1;
    queries.pipelineStatistics =
        VK_QUERY_PIPELINE_STATISTIC_GEOMETRY_SHADER_INVOCATIONS_BIT |
        VK_QUERY_PIPELINE_STATISTIC_TESSELLATION_CONTROL_SHADER_PATCHES_BIT |
        VK_QUERY_PIPELINE_STATISTIC_TESSELLATION_EVALUATION_SHADER_INVOCATIONS_BIT;
    ASSERT_EQ(vkCreateQueryPool(device, &queries, nullptr, &statistics), VK_SUCCESS);
  }

  void TearDown() override {
    if (device) {
      vkDeviceWaitIdle(device);
      for (Buffer* buffer : {&invocationBuffer, &primitiveBuffer})
        destroy(*buffer);
      vkDestroyQueryPool(device, statistics, nullptr);
      vkDestroyFramebuffer(device, framebuffer, nullptr);
      vkDestroyRenderPass(device, renderPass, nullptr);
      vkDestroyDescriptorPool(device, descriptorPool, nullptr);
      vkDestroyPipelineLayout(device, pipelineLayout, nullptr);
      vkDestroyDescriptorSetLayout(device, setLayout, nullptr);
    }
    for (const std::string& message : context.messages())
      ADD_FAILURE() << "validation: " << message;
  }

  void destroy(Buffer& buffer) {
    vkDestroyBuffer(device, buffer.buffer, nullptr);
    vkFreeMemory(device, buffer.memory, nullptr);
    buffer = Buffer();
  }

  bool makeBuffer(VkDeviceSize size, Buffer& buffer) {
    destroy(buffer);
    VkBufferCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    info.size = size;
    info.usage = VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    if (vkCreateBuffer(device, &info, nullptr, &buffer.buffer) != VK_SUCCESS)
      return false;
    VkMemoryRequirements needs{};
    vkGetBufferMemoryRequirements(device, buffer.buffer, &needs);
    const int type =
        context.memoryType(needs.memoryTypeBits, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT |
                                                     VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    VkMemoryAllocateInfo allocate{};
    allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocate.allocationSize = needs.size;
    allocate.memoryTypeIndex = static_cast<uint32_t>(type);
    return type >= 0 &&
           vkAllocateMemory(device, &allocate, nullptr, &buffer.memory) == VK_SUCCESS &&
           vkBindBufferMemory(device, buffer.buffer, buffer.memory, 0) == VK_SUCCESS &&
           vkMapMemory(device, buffer.memory, 0, size, 0, &buffer.mapped) == VK_SUCCESS;
  }

  // The pipeline of P-vertex patches, the evaluation stage's layout given,
  // with the geometry stage when geometry.
  VkPipeline makePipeline(int verticesPerPatch, const std::string& layout, bool geometry) {
    const std::string header = std::string("#version 450\n") + kPushConstants + kRecordBuffers;
    std::vector<StageSource> sources = {
        {tesskit::kCompositeVertex, "large.vert", 1, kVertex},
        {tesskit::kCompositeTessControl, "large.tesc", 1,
         std::string("#version 450\n") + kPushConstants + kControlBody},
        {tesskit::kCompositeTessEval, "large.tese", 1,
         header + "layout(" + layout + ") in;\n" + kEvaluationBody}};
    if (geometry)
      sources.push_back({tesskit::kCompositeGeometry, "large.geom", 1, header + kGeometryBody});
    std::vector<SpirvStage> compiled;
    std::string report;
    EXPECT_TRUE(compileStages(sources, compiled, report)) << report;
    const VkShaderStageFlagBits kinds[] = {
        VK_SHADER_STAGE_VERTEX_BIT, VK_SHADER_STAGE_TESSELLATION_CONTROL_BIT,
        VK_SHADER_STAGE_TESSELLATION_EVALUATION_BIT, VK_SHADER_STAGE_GEOMETRY_BIT};
    std::vector<VkShaderModule> modules;
    std::vector<VkPipelineShaderStageCreateInfo> stages;
    for (size_t s = 0; s < compiled.size(); ++s) {
      VkShaderModuleCreateInfo info{};
      info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
      info.codeSize = compiled[s].code.size() * sizeof(uint32_t);
      info.pCode = compiled[s].code.data();
      VkShaderModule module = VK_NULL_HANDLE;
      EXPECT_EQ(vkCreateShaderModule(device, &info, nullptr, &module), VK_SUCCESS);
      modules.push_back(module);
      VkPipelineShaderStageCreateInfo stage{};
      stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
      stage.stage = kinds[s];
      stage.module = module;
      stage.pName = "main";
      stages.push_back(stage);
    }
    VkPipelineVertexInputStateCreateInfo input{};
    input.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
    VkPipelineInputAssemblyStateCreateInfo assembly{};
    assembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
    assembly.topology = VK_PRIMITIVE_TOPOLOGY_PATCH_LIST;
    VkPipelineTessellationDomainOriginStateCreateInfo origin{};
    origin.sType = VK_STRUCTURE_TYPE_PIPELINE_TESSELLATION_DOMAIN_ORIGIN_STATE_CREATE_INFO;
    origin.domainOrigin = VK_TESSELLATION_DOMAIN_ORIGIN_LOWER_LEFT;
    VkPipelineTessellationStateCreateInfo tessellation{};
    tessellation.sType = VK_STRUCTURE_TYPE_PIPELINE_TESSELLATION_STATE_CREATE_INFO;
    tessellation.pNext = &origin;
    tessellation.patchControlPoints = static_cast<uint32_t>(verticesPerPatch);
    const VkViewport viewport{0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
    const VkRect2D scissor{{0, 0}, {1, 1}};
    VkPipelineViewportStateCreateInfo viewportState{};
    viewportState.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
    viewportState.viewportCount = 1;
    viewportState.pViewports = &viewport;
    viewportState.scissorCount = 1;
    viewportState.pScissors = &scissor;
    VkPipelineRasterizationStateCreateInfo raster{};
    raster.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
    raster.rasterizerDiscardEnable = VK_TRUE;
    raster.lineWidth = 1.0f;
    VkGraphicsPipelineCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
    info.stageCount = static_cast<uint32_t>(stages.size());
    info.pStages = stages.data();
    info.pVertexInputState = &input;
    info.pInputAssemblyState = &assembly;
    info.pTessellationState = &tessellation;
    info.pViewportState = &viewportState;
    info.pRasterizationState = &raster;
    info.layout = pipelineLayout;
    info.renderPass = renderPass;
    VkPipeline pipeline = VK_NULL_HANDLE;
    EXPECT_EQ(vkCreateGraphicsPipelines(device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline),
              VK_SUCCESS);
    for (VkShaderModule module : modules)
      vkDestroyShaderModule(device, module, nullptr);
    return pipeline;
  }

  // Draws the parts (first patch, patch count) of P-vertex patches at a
  // level in one command buffer, with room for the records given.
  Captured run(int verticesPerPatch, const std::string& layout, bool geometry, float level,
               const std::vector<std::pair<int, int>>& parts, size_t invocationRoom,
               size_t cornerRoom) {
    Captured captured;
    const VkDeviceSize invocationSize = 16 + invocationRoom * sizeof(Corner);
    const VkDeviceSize primitiveSize = 16 + std::max<size_t>(cornerRoom, 1) * sizeof(Corner);
    if (!makeBuffer(invocationSize, invocationBuffer) ||
        !makeBuffer(primitiveSize, primitiveBuffer)) {
      ADD_FAILURE() << "no host-visible storage buffer";
      return captured;
    }
    std::memset(invocationBuffer.mapped, 0, 16);
    std::memset(primitiveBuffer.mapped, 0, 16);
    const VkDescriptorBufferInfo infos[2] = {{invocationBuffer.buffer, 0, invocationSize},
                                             {primitiveBuffer.buffer, 0, primitiveSize}};
    VkWriteDescriptorSet writes[2]{};
    for (uint32_t b = 0; b < 2; ++b) {
      writes[b].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
      writes[b].dstSet = descriptors;
      writes[b].dstBinding = b;
      writes[b].descriptorCount = 1;
      writes[b].descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
      writes[b].pBufferInfo = &infos[b];
    }
    vkUpdateDescriptorSets(device, 2, writes, 0, nullptr);
    const VkPipeline pipeline = makePipeline(verticesPerPatch, layout, geometry);
    const PushConstants push{level, verticesPerPatch};
    std::string error;
    const bool ok = context.submit(
        [&](VkCommandBuffer commands) {
          vkCmdResetQueryPool(commands, statistics, 0, 1);
          VkRenderPassBeginInfo begin{};
          begin.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
          begin.renderPass = renderPass;
          begin.framebuffer = framebuffer;
          begin.renderArea = {{0, 0}, {1, 1}};
          vkCmdBeginRenderPass(commands, &begin, VK_SUBPASS_CONTENTS_INLINE);
          vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
          vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, pipelineLayout, 0, 1,
                                  &descriptors, 0, nullptr);
          vkCmdPushConstants(commands, pipelineLayout,
                             VK_SHADER_STAGE_TESSELLATION_CONTROL_BIT |
                                 VK_SHADER_STAGE_TESSELLATION_EVALUATION_BIT,
                             0, sizeof push, &push);
          vkCmdBeginQuery(commands, statistics, 0, 0);
          for (const auto& part : parts)
            vkCmdDraw(commands, uint32_t(part.second * verticesPerPatch), 1,
                      uint32_t(part.first * verticesPerPatch), 0);
          vkCmdEndQuery(commands, statistics, 0);
          vkCmdEndRenderPass(commands);
          // The shaders' writes made visible to the host.
          VkMemoryBarrier barrier{};
          barrier.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
          barrier.srcAccessMask = VK_ACCESS_SHADER_WRITE_BIT;
          barrier.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
          vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT,
                               VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &barrier, 0, nullptr, 0, nullptr);
        },
        error);
    vkDestroyPipeline(device, pipeline, nullptr);
    if (!ok) {
      ADD_FAILURE() << error;
      return captured;
    }
    // The statistics in the order of their bits.
    uint64_t values[3] = {0, 0, 0};
    EXPECT_EQ(vkGetQueryPoolResults(device, statistics, 0, 1, sizeof values, values, sizeof values,
                                    VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT),
              VK_SUCCESS);
    captured.geometryInvocations = values[0];
    captured.patches = values[1];
    captured.evaluations = values[2];
    // Each buffer's count (of invocations, of triangles), then its records.
    const auto records = [](const Buffer& buffer, size_t each, size_t room) {
      uint32_t made = 0;
      std::memcpy(&made, buffer.mapped, sizeof made);
      const auto* first =
          reinterpret_cast<const Corner*>(static_cast<const char*>(buffer.mapped) + 16);
      return std::vector<Corner>(first, first + std::min<size_t>(made * each, room));
    };
    captured.invocations = records(invocationBuffer, 1, invocationRoom);
    captured.corners = records(primitiveBuffer, 3, cornerRoom);
    return captured;
  }

  VulkanContext context;
  VkDevice device = VK_NULL_HANDLE;
  VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
  VkPipelineLayout pipelineLayout = VK_NULL_HANDLE;
  VkDescriptorPool descriptorPool = VK_NULL_HANDLE;
  VkDescriptorSet descriptors = VK_NULL_HANDLE;
  VkRenderPass renderPass = VK_NULL_HANDLE;
  VkFramebuffer framebuffer = VK_NULL_HANDLE;
  VkQueryPool statistics = VK_NULL_HANDLE;
  Buffer invocationBuffer, primitiveBuffer;
};

struct BatchRow {
  int verticesPerPatch;
  int firstPatch;
};

// Patches at level 1 in point mode (four invocations a patch), three
// batches' worth; the first patch whose gl_PrimitiveID is not its index in
// the draw gives the batch size, and every patch's is its index modulo that
// size, in the control stage and the evaluation stage alike.
TEST_F(MesaLargeDrawsVk, PrimitiveIdStartsAgainEveryBatch) {
  const BatchRow rows[] = {{3, 0}, {4, 0}, {3, 5}, {4, 7}, {32, 3}};
  for (const BatchRow& row : rows) {
    const std::string name = "P = " + std::to_string(row.verticesPerPatch) + ", first patch " +
                             std::to_string(row.firstPatch);
    const int patches = 3 * 4096 / row.verticesPerPatch;
    const Captured captured = run(row.verticesPerPatch, "quads, point_mode", false, 1.0f,
                                  {{row.firstPatch, patches}}, size_t(patches) * 4, 0);
    ASSERT_EQ(captured.invocations.size(), size_t(patches) * 4) << name;
    EXPECT_EQ(captured.patches, uint64_t(patches)) << name;
    EXPECT_EQ(captured.evaluations, uint64_t(patches) * 4) << name;
    int batch = patches; // no restart seen
    for (const Corner& record : captured.invocations)
      if (record.evaluation != record.patch - row.firstPatch)
        batch = std::min(batch, record.patch - row.firstPatch);
    EXPECT_EQ(batch, patchesABatch(row.verticesPerPatch)) << name;
    int wrong = 0;
    for (const Corner& record : captured.invocations) {
      const int index = record.patch - row.firstPatch;
      wrong += index < 0 || index >= patches || record.evaluation != index % batch ||
               record.control != index % batch;
    }
    EXPECT_EQ(wrong, 0) << name << ": records whose ids are not their index modulo " << batch;
  }
}

// The number of patches whose records are not what a quad patch at level L
// with equal spacing gives: (L + 1)^2 evaluation invocations at distinct
// coordinates on the unit square, and 2 L^2 triangles whose every corner
// carries the triangle's own patch number in its position and ids.
int wrongInvocations(const std::vector<Corner>& records, int patches, int level) {
  std::vector<std::set<std::pair<float, float>>> coords(static_cast<size_t>(patches));
  int count = 0;
  for (const Corner& r : records) {
    if (r.patch < 0 || r.patch >= patches || r.position[2] != float(r.patch)) {
      ++count;
      continue;
    }
    coords[size_t(r.patch)].insert({r.position[0], r.position[1]});
  }
  const size_t expected = size_t(level + 1) * size_t(level + 1);
  for (const auto& patch : coords)
    count += patch.size() != expected;
  return count;
}

int wrongTriangles(const std::vector<Corner>& corners, int patches, int level) {
  std::vector<long long> seen(static_cast<size_t>(patches), 0);
  std::vector<bool> wrong(static_cast<size_t>(patches), false);
  int strays = 0;
  for (size_t t = 0; t + 2 < corners.size(); t += 3) {
    const int patch = corners[t].patch;
    if (patch < 0 || patch >= patches) {
      ++strays;
      continue;
    }
    ++seen[size_t(patch)];
    for (size_t k = t; k < t + 3; ++k) {
      const Corner& r = corners[k];
      if (r.patch != patch || r.position[2] != float(patch) || r.position[0] < 0.0f ||
          r.position[0] > 1.0f || r.position[1] < 0.0f || r.position[1] > 1.0f)
        wrong[size_t(patch)] = true;
    }
  }
  int count = strays > 0 ? 1 : 0;
  for (size_t p = 0; p < seen.size(); ++p)
    count += wrong[p] || seen[p] != 2LL * level * level;
  return count;
}

struct AliasRow {
  const char* name;
  int verticesPerPatch; // 0: the device's maxTessellationPatchSize
  int level;            // 0: the largest whose batch holds at most 65536 vertices
  int batches;          // 0: two patches past the 65536 vertices of one batch
};

// Quad patches at one level, drawn as one draw and in draw_parts.h's parts:
// one draw comes out right exactly when no batch of it passes 65536
// vertices (oneDrawAliases), and the parts always do. The evaluation
// stage's own writes stay right either way.
TEST_F(MesaLargeDrawsVk, PrimitivesAliasPast65536VerticesInABatchAndPartsStayRight) {
#if defined(__SANITIZE_ADDRESS__)
  // The aliasing draw reads past a buffer of lavapipe's own; under the
  // sanitizer's allocator that read lands on an unmapped page and faults in
  // the driver's worker thread. The plain suites run it.
  GTEST_SKIP() << "lavapipe's aliasing draw faults under AddressSanitizer";
#endif
  const int maxLevel = std::min(int(context.limits().maxTessellationGenerationLevel), 64);
  const int maxPatch = std::min(int(context.limits().maxTessellationPatchSize), 32);
  const AliasRow rows[] = {{"one batch past the bound", 4, maxLevel, 0},
                           {"three full batches each within it", 0, 0, 3}};
  for (const AliasRow& row : rows) {
    const int p = row.verticesPerPatch > 0 ? row.verticesPerPatch : maxPatch;
    const int batch = patchesABatch(p);
    int level = row.level > 0 ? row.level : maxLevel;
    while (row.level == 0 && (level + 1) * (level + 1) * batch > kPartVertices)
      --level;
    const int verticesAPatch = (level + 1) * (level + 1);
    const int patches =
        row.batches > 0 ? row.batches * batch : int(kPartVertices) / verticesAPatch + 2;
    const std::string name = std::string(row.name) + " (P = " + std::to_string(p) + ", level " +
                             std::to_string(level) + ", " + std::to_string(patches) + " patches)";
    TessSettings quads;
    quads.domain = Domain::Quads;
    for (float& outer : quads.outer)
      outer = float(level);
    quads.inner[0] = quads.inner[1] = float(level);
    std::vector<PatchLevels> levels;
    for (int k = 0; k < patches; ++k)
      levels.push_back(levelsOf(quads, k));
    const std::vector<long long> vertices = tessellatedVertices(quads, levels, maxLevel);
    const bool aliases = oneDrawAliases(vertices, p);
    EXPECT_EQ(aliases, row.batches == 0) << name;
    const size_t invocations = size_t(patches) * size_t(verticesAPatch);
    const size_t corners = size_t(patches) * 2 * size_t(level) * size_t(level) * 3;
    std::vector<std::pair<int, int>> parts;
    for (const DrawPart& part : drawParts(vertices, p))
      parts.push_back({part.first, part.count});
    EXPECT_EQ(parts.size() > 1, aliases) << name;

    const std::vector<std::pair<std::string, std::vector<std::pair<int, int>>>> draws = {
        {"one draw", {{0, patches}}}, {"in parts", parts}};
    for (const auto& draw : draws) {
      const std::string drawn = name + " " + draw.first;
      const Captured captured = run(p, "quads, equal_spacing, ccw", true, float(level), draw.second,
                                    invocations, corners);
      EXPECT_EQ(captured.patches, uint64_t(patches)) << drawn;
      EXPECT_EQ(captured.evaluations, invocations) << drawn;
      EXPECT_EQ(captured.geometryInvocations, corners / 3)
          << drawn << ": every triangle reaches the geometry stage";
      ASSERT_EQ(captured.invocations.size(), invocations) << drawn;
      ASSERT_EQ(captured.corners.size(), corners) << drawn;
      EXPECT_EQ(wrongInvocations(captured.invocations, patches, level), 0)
          << drawn << ": the evaluation stage's own writes";
      const int wrong = wrongTriangles(captured.corners, patches, level);
      if (aliases && draw.first == "one draw")
        EXPECT_GT(wrong, 0) << drawn << " (" << invocations
                            << " tessellated vertices in one batch) came out right";
      else
        EXPECT_EQ(wrong, 0) << drawn << ": patches whose triangles are not their own";
    }
  }
}

} // namespace
} // namespace tessview
