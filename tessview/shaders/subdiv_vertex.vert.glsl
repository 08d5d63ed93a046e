#version 410 core
// Hands each control point on in the scene's space with, on vertex 5, its
// patch's transition edges (uv.x: bit 0 the edge v = 0, 1 u = 1, 2 v = 1,
// 3 u = 0)
// and, on vertex i from 0 to 3, the point where transition edge i's two
// finer halves meet (normal).
in vec3 position;
in vec3 normal;
in vec2 uv;
out vec3 vertexMidpoint;
out float vertexTransitions;
void main() {
  gl_Position = vec4(position, 1.0);
  vertexMidpoint = normal;
  vertexTransitions = uv.x;
}
