#version 410 core
// Hands each patch vertex on in the scene's space; the evaluation stage
// places it with mvp. Each scene's later stages take what they need.
in vec3 position;
in vec3 normal;
in vec2 uv;
out vec3 vertexNormal;
out vec2 vertexUv;
void main() {
  gl_Position = vec4(position, 1.0);
  vertexNormal = normal;
  vertexUv = uv;
}
