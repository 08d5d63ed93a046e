//@ evaluation
// The tail of the Vulkan surface capture's evaluation stage, after the
// program's own stage with its main renamed: its vertices carry their
// patch's number to the geometry stage below.
layout(location = 29) patch in int tessview_patchNumber;
layout(location = 15) flat out int tessview_surfacePatch;
void main() {
  tessview_user_main();
  tessview_surfacePatch = tessview_patchNumber;
}
//@ geometry
#version 450
// The Vulkan surface capture's geometry stage: each primitive the
// tessellator made writes one record a vertex (the patch's number, three
// zeros, gl_Position), its vertices together, and emits one point.
layout(${PRIMITIVE}) in;
layout(points, max_vertices = 1) out;
layout(location = 15) flat in int tessview_surfacePatch[];
${RECORDS}
void main() {
  uint first = atomicAdd(tessview_count, ${CORNERS}u);
  if (first + ${CORNERS}u > uint(tessview_records.length()) / 8u)
    return;
  for (uint k = 0u; k < ${CORNERS}u; ++k) {
    uint at = (first + k) * 8u;
    tessview_records[at] = float(tessview_surfacePatch[0]);
    tessview_records[at + 1u] = 0.0;
    tessview_records[at + 2u] = 0.0;
    tessview_records[at + 3u] = 0.0;
    for (uint c = 0u; c < 4u; ++c)
      tessview_records[at + 4u + c] = gl_in[k].gl_Position[c];
  }
  // One point, never drawn (the capture discards rasterization): lavapipe
  // reads past a buffer of its own after a geometry stage that emits
  // nothing following tessellation.
  gl_Position = vec4(0.0);
  EmitVertex();
}
