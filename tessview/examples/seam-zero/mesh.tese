#version 410 core
// Tessellation evaluation stage of the mesh scene, flat surface, displaced by the heightmap:
// flat triangles with interpolated normals.
layout(triangles, equal_spacing, ccw) in;
uniform mat4 mvp;
uniform mat3 normalMatrix;
uniform float heightScale;
uniform sampler2D heightmap;
in vec2 controlUv[];

// The displacement at uv, in scene units along the normal.
float heightAt(vec2 uv) {
  // No displacement along the seam at u = 0 and u = 1.
  float fade = smoothstep(0.0, 0.125, uv.x) * smoothstep(1.0, 0.875, uv.x);
  return textureLod(heightmap, uv, 0.0).r * heightScale * fade;
}
in vec3 controlNormal[];
out vec3 viewNormal;

void main() {
  // Corner i weighs t[i].
  vec3 t = gl_TessCoord;
  vec3 p = t.x * gl_in[0].gl_Position.xyz + t.y * gl_in[1].gl_Position.xyz +
           t.z * gl_in[2].gl_Position.xyz;
  vec3 n = t.x * normalize(controlNormal[0]) + t.y * normalize(controlNormal[1]) +
           t.z * normalize(controlNormal[2]);
  // Moved along the unit normal by the heightmap at the interpolated uv.
  vec2 uv = t.x * controlUv[0] + t.y * controlUv[1] + t.z * controlUv[2];
  p += normalize(n) * heightAt(uv);
  gl_Position = mvp * vec4(p, 1.0);
  viewNormal = normalMatrix * n;
}
