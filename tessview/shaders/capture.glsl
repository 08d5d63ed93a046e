//@ renamed main

#define main ${MAIN}
#line ${LINE}
//@ restored main

#undef main
//@ line
#line ${LINE}
//@ numbered vertex end
flat out int tessview_vertex;
void main() {
  tessview_vertex_main();
  tessview_vertex = gl_VertexID;
}
//@ numbered control declarations

flat in int tessview_vertex[];
patch out int tessview_patchNumber;
//@ numbered control statements
 tessview_patchNumber = tessview_vertex[0] / gl_PatchVerticesIn;
//@ level capture declarations
patch out float tessview_levelOuter[4];
patch out float tessview_levelInner[2];
${PROLOGUE}
//@ level capture prologue
void tessview_prologue() {
  for (int i = 0; i < 4; ++i)
    gl_TessLevelOuter[i] = ${LEVEL};
  gl_TessLevelInner[0] = ${LEVEL};
  gl_TessLevelInner[1] = ${LEVEL};
}
#define gl_TessLevelOuter tessview_levelOuter
#define gl_TessLevelInner tessview_levelInner
//@ level capture statements
 tessview_prologue();
//@ level capture evaluation
#version 410 core
layout(isolines, equal_spacing, point_mode) in;
patch in float tessview_levelOuter[4];
patch in float tessview_levelInner[2];
${PATCH_NUMBER_DECLARATION}
flat out int tessview_patchIn;
flat out int tessview_firstIn;
out vec4 tessview_outerIn;
out vec2 tessview_innerIn;
void main() {
  tessview_patchIn = ${PATCH_NUMBER};
  tessview_firstIn = gl_TessCoord.x == 0.0 ? 1 : 0;
  tessview_outerIn = vec4(tessview_levelOuter[0], tessview_levelOuter[1],
                          tessview_levelOuter[2], tessview_levelOuter[3]);
  tessview_innerIn = vec2(tessview_levelInner[0], tessview_levelInner[1]);
  gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
}
//@ level capture geometry
#version 410 core
layout(points) in;
layout(points, max_vertices = 1) out;
flat in int tessview_patchIn[];
flat in int tessview_firstIn[];
in vec4 tessview_outerIn[];
in vec2 tessview_innerIn[];
flat out int tessview_patch;
out vec4 tessview_outer;
out vec2 tessview_inner;
void main() {
  if (tessview_firstIn[0] == 0)
    return;
  tessview_patch = tessview_patchIn[0];
  tessview_outer = tessview_outerIn[0];
  tessview_inner = tessview_innerIn[0];
  gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
  EmitVertex();
}
//@ patch number declaration after a control stage
patch in int tessview_patchNumber;
//@ patch number after a control stage
tessview_patchNumber
//@ patch number declaration after the vertex stage
flat in int tessview_vertex[];
//@ patch number after the vertex stage
(tessview_vertex[0] / gl_PatchVerticesIn)
//@ coordinate capture end
layout(point_mode) in;
${PATCH_NUMBER_DECLARATION}
flat out int tessview_patch;
out vec3 tessview_coord;
out vec4 tessview_position;
out vec4 tessview_outer;
out vec2 tessview_inner;
void main() {
  tessview_user_main();
  tessview_patch = ${PATCH_NUMBER};
  tessview_coord = gl_TessCoord;
  tessview_position = gl_Position;
  tessview_outer = vec4(gl_TessLevelOuter[0], gl_TessLevelOuter[1],
                        gl_TessLevelOuter[2], gl_TessLevelOuter[3]);
  tessview_inner = vec2(gl_TessLevelInner[0], gl_TessLevelInner[1]);
}
