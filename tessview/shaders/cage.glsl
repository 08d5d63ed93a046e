//@ vertex
#version 410 core
// The Bezier control cage: lines between neighbouring control points.
in vec3 position;
uniform mat4 mvp;
void main() {
  gl_Position = mvp * vec4(position, 1.0);
}
//@ fragment
#version 410 core
out vec4 color;
void main() {
  color = vec4(0.95, 0.35, 0.3, 1.0);
}
