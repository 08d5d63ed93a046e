#version 410 core
in vec3 weights;
out vec4 color;
void main() {
  color = vec4(0.3 + 0.7 * weights, 1.0);
}
