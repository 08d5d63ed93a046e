#version 410 core
// Lit surfaces: ambient plus diffuse light from a fixed direction in view
// space.
in vec3 viewNormal;
out vec4 color;
const vec3 towardsLight = vec3(0.4, 0.6, 1.0); // view space, normalised below
const vec3 surfaceColor = vec3(0.6, 0.75, 0.9);
const float ambient = 0.25;
void main() {
  vec3 n = normalize(viewNormal);
  float diffuse = max(dot(n, normalize(towardsLight)), 0.0);
  color = vec4(surfaceColor * (ambient + (1.0 - ambient) * diffuse), 1.0);
}
