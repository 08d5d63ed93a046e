#version 410 core
// Tessellation control stage of the mesh scene, flat surface, displaced by the heightmap.
// Levels as set.
// Outer levels: [0] the edge u = 0, [1] v = 0, [2] w = 0.
layout(vertices = 3) out;
uniform vec2 tessInner;
uniform vec4 tessOuter;
in vec3 vertexNormal[];
out vec3 controlNormal[];
in vec2 vertexUv[];
out vec2 controlUv[];

void main() {
  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
  controlNormal[gl_InvocationID] = vertexNormal[gl_InvocationID];
  controlUv[gl_InvocationID] = vertexUv[gl_InvocationID];
  if (gl_InvocationID == 0) {
    vec4 outer = tessOuter;
    vec2 inner = tessInner;
    gl_TessLevelInner[0] = inner[0];
    gl_TessLevelInner[1] = inner[1];
    gl_TessLevelOuter[0] = outer[0];
    gl_TessLevelOuter[1] = outer[1];
    gl_TessLevelOuter[2] = outer[2];
    gl_TessLevelOuter[3] = outer[3];
  }
}
