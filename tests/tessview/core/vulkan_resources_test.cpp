// The pipeline layout of a Vulkan program's declarations: tessview's own
// three bindings in set 0, every other declared binding once, as large as
// the largest stage declares it, zero-filled; what it cannot give refused.

#include "tessview/core/vulkan_resources.h"

#include "tessview/core/vulkan_uniforms.h"

#include <gtest/gtest.h>

namespace {

using tessview::VulkanBindingSource;
using tessview::VulkanImageShape;
using tessview::VulkanResource;
using tessview::VulkanResourceKind;
using tessview::VulkanResourceLayout;
using Kind = VulkanResourceKind;

// One declaration as a stage would make it. The name "r" and the file "a.tesc" are fixed because
// the refusals below quote both.
VulkanResource declared(Kind kind, int set, int binding, unsigned count = 1, size_t size = 0,
                        const char* file = "a.tesc") {
  VulkanResource r;
  r.kind = kind;
  r.set = set;
  r.binding = binding;
  r.count = count;
  r.size = size;
  r.name = "r";
  r.file = file;
  return r;
}

TEST(VulkanResources, EveryBindingOnceAsLargeAsItsLargestDeclaration) {
  // A shape with two fields set, compared whole at the end of the test, so a plan that dropped the
  // image's dimension or type would fail.
  VulkanImageShape cube;
  cube.dim = VulkanImageShape::Dim::Cube;
  cube.type = VulkanImageShape::Type::Uint;
  VulkanResource image = declared(Kind::CombinedImageSampler, 2, 1, 3);
  image.image = cube;
  // Binding 5 comes before 3 here and is declared twice, while the expected set is in ascending
  // order with one entry for each binding.
  const std::vector<VulkanResource> stages = {
      declared(Kind::UniformBuffer, 0, 0, 1, 6000), // the contract's block, grown
      declared(Kind::UniformBuffer, 0, 5, 1, 16),
      declared(Kind::StorageBuffer, 0, 3, 1, 64),
      image,
      declared(Kind::UniformBuffer, 0, 5, 2, 32, "a.frag"), // the same, larger elsewhere
      declared(Kind::CombinedImageSampler, 0, 1),           // the heightmap
  };
  VulkanResourceLayout layout;
  std::string error;
  ASSERT_TRUE(planVulkanResources(stages, 18, layout, error)) << error;
  // 18 bytes become 20, because Vulkan takes push constant ranges only in multiples of four.
  EXPECT_EQ(layout.pushConstantBytes, 20u);
  // The size a stage declares for the contract's block is reported here; the binding's own entry
  // keeps size 0, as the table below expects.
  EXPECT_EQ(layout.uniformBytes, 6000u);
  // Sets are indexed by their number, as in a Vulkan pipeline layout. The highest one declared is
  // 2, so there are three entries, and set 1, which nothing uses, stays as an empty one to keep
  // set 2 in its place.
  ASSERT_EQ(layout.sets.size(), 3u);
  EXPECT_TRUE(layout.sets[1].empty());
  struct Expected {
    int binding;
    Kind kind;
    unsigned count;
    size_t size;
    VulkanBindingSource source;
  };
  // Binding 2 is present though no stage declares it, since tessview's own three are always there.
  // Binding 5 takes the larger count and the larger size of its two declarations: 2 of 1 and 2, 32
  // of 16 and 32.
  const std::vector<Expected> set0 = {
      {0, Kind::UniformBuffer, 1, 0, VulkanBindingSource::Uniforms},
      {1, Kind::CombinedImageSampler, 1, 0, VulkanBindingSource::Heightmap},
      {2, Kind::StorageBuffer, 1, 0, VulkanBindingSource::Records},
      {3, Kind::StorageBuffer, 1, 64, VulkanBindingSource::Zero},
      {5, Kind::UniformBuffer, 2, 32, VulkanBindingSource::Zero}};
  // Must stop the test on a mismatch, as the loop indexes both lists by the same number.
  ASSERT_EQ(layout.sets[0].size(), set0.size());
  for (size_t i = 0; i < set0.size(); ++i) {
    const tessview::VulkanBinding& b = layout.sets[0][i];
    EXPECT_EQ(b.binding, set0[i].binding) << i;
    EXPECT_EQ(b.kind, set0[i].kind) << i;
    EXPECT_EQ(b.count, set0[i].count) << i;
    EXPECT_EQ(b.size, set0[i].size) << i;
    EXPECT_EQ(b.source, set0[i].source) << i;
  }
  ASSERT_EQ(layout.sets[2].size(), 1u);
  EXPECT_EQ(layout.sets[2][0].count, 3u);
  EXPECT_TRUE(layout.sets[2][0].image == cube);

  // Nothing declared: the contract's set alone, no push constants.
  ASSERT_TRUE(planVulkanResources({}, 0, layout, error)) << error;
  // The layout still held the first plan, so this also shows that a call replaces what was there:
  // three sets become one and 20 push constant bytes become 0.
  ASSERT_EQ(layout.sets.size(), 1u);
  EXPECT_EQ(layout.sets[0].size(), 3u);
  EXPECT_EQ(layout.pushConstantBytes, 0u);
  // Without a declared block the size falls back to the default room.
  EXPECT_EQ(layout.uniformBytes, tessview::kVulkanUniformRoom);
}

TEST(VulkanResources, WhatTessviewCannotGiveOrOwnsIsRefusedByName) {
  // Changes the image of its own copy and returns it, so a row can be written in one expression.
  // The lambdas passed in capture nothing, which lets them convert to a plain function pointer.
  const auto shaped = [](VulkanResource r, void (*change)(VulkanImageShape&)) {
    change(r.image);
    return r;
  };
  struct Row {
    VulkanResource resource;
    std::string error;
  };
  // A count of 0 stands for an array of unknown size. The last four rows touch tessview's own
  // bindings: 0 and 1 accept only their exact kind, count and shape, so two uniform buffers or an
  // integer sampler are refused, and 2 is refused even to a storage buffer, the kind tessview puts
  // there itself.
  const std::vector<Row> rows = {
      {declared(Kind::SampledImage, 1, 0, 0),
       "a.tesc: sampled image r (set 1, binding 0): tessview cannot give an array of unknown size"},
      {shaped(declared(Kind::CombinedImageSampler, 1, 0),
              [](VulkanImageShape& s) { s.multisampled = true; }),
       "a.tesc: combined image sampler r (set 1, binding 0): tessview cannot give a multisampled "
       "image"},
      {shaped(declared(Kind::SampledImage, 1, 0),
              [](VulkanImageShape& s) {
                // A cube map alone is accepted, as the test above shows; it is the array of them
                // that is refused.
                s.dim = VulkanImageShape::Dim::Cube;
                s.arrayed = true;
              }),
       "a.tesc: sampled image r (set 1, binding 0): tessview cannot give a cube map array"},
      {declared(Kind::AccelerationStructure, 0, 7),
       "a.tesc: acceleration structure r (set 0, binding 7): tessview cannot give an acceleration "
       "structure"},
      {declared(Kind::UniformBuffer, 0, 0, 2),
       "a.tesc: uniform buffer r (set 0, binding 0): set 0, binding 0 is tessview's uniform block "
       "(one uniform buffer)"},
      {declared(Kind::CombinedImageSampler, 0, 1, 4),
       "a.tesc: combined image sampler r (set 0, binding 1): set 0, binding 1 is tessview's "
       "heightmap (one sampler2D)"},
      {shaped(declared(Kind::CombinedImageSampler, 0, 1),
              [](VulkanImageShape& s) { s.type = VulkanImageShape::Type::Int; }),
       "a.tesc: combined image sampler r (set 0, binding 1): set 0, binding 1 is tessview's "
       "heightmap (one sampler2D)"},
      {declared(Kind::StorageBuffer, 0, 2),
       "a.tesc: storage buffer r (set 0, binding 2): set 0, binding 2 is tessview's own (its "
       "capture buffer)"},
  };
  // Every row's resource follows a plain uniform buffer in set 3, so the message has to name the
  // declaration at fault and not simply the first in the list.
  for (const Row& row : rows) {
    VulkanResourceLayout layout;
    std::string error;
    EXPECT_FALSE(
        planVulkanResources({declared(Kind::UniformBuffer, 3, 0), row.resource}, 0, layout, error))
        << row.error;
    EXPECT_EQ(error, row.error);
  }
}

} // namespace
