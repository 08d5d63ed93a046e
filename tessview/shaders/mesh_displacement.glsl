//@ declarations
uniform float heightScale;
uniform sampler2D heightmap;
in vec2 controlUv[];

// The displacement at uv, in scene units along the normal.
float heightAt(vec2 uv) {
  return textureLod(heightmap, uv, 0.0).r * heightScale;
}
//@ displacement
  // Moved along the unit normal by the heightmap at the interpolated uv.
  vec2 uv = t.x * controlUv[0] + t.y * controlUv[1] + t.z * controlUv[2];
  p += normalize(n) * heightAt(uv);
