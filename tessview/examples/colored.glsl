--vertex
#version 410 core
// The patch corners as tessview sends them.
in vec3 position;
void main() {
  gl_Position = vec4(position, 1.0);
}
--tesscontrol
#version 410 core
// Levels straight from tessview's keys.
layout(vertices = 3) out;
uniform vec2 tessInner;
uniform vec4 tessOuter;
void main() {
  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
  if (gl_InvocationID == 0) {
    gl_TessLevelInner[0] = tessInner.x;
    gl_TessLevelOuter[0] = tessOuter.x;
    gl_TessLevelOuter[1] = tessOuter.y;
    gl_TessLevelOuter[2] = tessOuter.z;
  }
}
--tesseval
#version 410 core
// A triangle patch; each vertex coloured by its barycentric coordinate.
layout(triangles, equal_spacing, ccw) in;
uniform mat4 mvp;
out vec3 weights;
void main() {
  weights = gl_TessCoord;
  vec4 p = gl_TessCoord.x * gl_in[0].gl_Position + gl_TessCoord.y * gl_in[1].gl_Position +
           gl_TessCoord.z * gl_in[2].gl_Position;
  gl_Position = mvp * p;
}
--fragment
#version 410 core
in vec3 weights;
out vec4 color;
void main() {
  color = vec4(0.3 + 0.7 * weights, 1.0);
}
