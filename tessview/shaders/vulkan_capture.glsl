//@ record buffer
layout(std430, set = 0, binding = 2) buffer TessviewRecords {
  uint tessview_count;
  uint tessview_unused[3];
  float tessview_records[];
};
//@ numbered vertex end
layout(location = 31) flat out int tessview_vertex;
void main() {
  tessview_vertex_main();
  tessview_vertex = gl_VertexIndex;
}
//@ numbered control declarations

layout(location = 31) flat in int tessview_vertex[];
layout(location = 29) patch out int tessview_patchNumber;
//@ level capture declarations
layout(location = 23) patch out float tessview_levelOuter[4];
layout(location = 27) patch out float tessview_levelInner[2];
${PROLOGUE}
//@ coordinate capture end
layout(point_mode) in;
layout(location = 29) patch in int tessview_patchNumber;
${RECORDS}
void main() {
  tessview_user_main();
  uint i = atomicAdd(tessview_count, 1u);
  if (i >= uint(tessview_records.length()) / 8u)
    return;
  uint at = i * 8u;
  tessview_records[at] = float(tessview_patchNumber);
  tessview_records[at + 1u] = gl_TessCoord.x;
  tessview_records[at + 2u] = gl_TessCoord.y;
  tessview_records[at + 3u] = gl_TessCoord.z;
  for (uint c = 0u; c < 4u; ++c)
    tessview_records[at + 4u + c] = gl_Position[c];
}
//@ level capture evaluation
#version 450
layout(isolines, point_mode) in;
layout(location = 23) patch in float tessview_levelOuter[4];
layout(location = 27) patch in float tessview_levelInner[2];
layout(location = 29) patch in int tessview_patchNumber;
${RECORDS}
void main() {
  gl_Position = vec4(0.0);
  if (gl_TessCoord.x != 0.0)
    return;
  atomicAdd(tessview_count, 1u);
  uint at = uint(tessview_patchNumber) * 8u;
  if (at + 8u > uint(tessview_records.length()))
    return;
  tessview_records[at] = 1.0;
  tessview_records[at + 1u] = float(tessview_patchNumber);
  for (int i = 0; i < 4; ++i)
    tessview_records[at + 2u + uint(i)] = tessview_levelOuter[i];
  tessview_records[at + 6u] = tessview_levelInner[0];
  tessview_records[at + 7u] = tessview_levelInner[1];
}
