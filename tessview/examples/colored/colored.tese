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
