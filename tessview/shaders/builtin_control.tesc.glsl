#version 410 core
layout(vertices = ${VERTICES}) out;
uniform vec2 tessInner;
uniform vec4 tessOuter;
void main() {
  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
  if (gl_InvocationID == 0) {
    gl_TessLevelInner[0] = tessInner.x;
    gl_TessLevelInner[1] = tessInner.y;
    gl_TessLevelOuter[0] = tessOuter.x;
    gl_TessLevelOuter[1] = tessOuter.y;
    gl_TessLevelOuter[2] = tessOuter.z;
    gl_TessLevelOuter[3] = tessOuter.w;
  }
}
