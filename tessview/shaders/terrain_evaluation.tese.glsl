uniform float heightScale;
uniform sampler2D heightmap;
in vec2 controlUv[];
out vec3 viewNormal;

// The terrain's height at uv, in scene units along +z.
float heightAt(vec2 uv) {
  return textureLod(heightmap, uv, 0.0).r * heightScale;
}

void main() {
  // Bilinear across the quad: bottom from corner 0 to 1, top from 3 to 2.
  vec2 t = gl_TessCoord.xy;
  vec3 p = mix(mix(gl_in[0].gl_Position.xyz, gl_in[1].gl_Position.xyz, t.x),
               mix(gl_in[3].gl_Position.xyz, gl_in[2].gl_Position.xyz, t.x), t.y);
  vec2 uv = mix(mix(controlUv[0], controlUv[1], t.x), mix(controlUv[3], controlUv[2], t.x), t.y);
  p.z += heightAt(uv);
  // The slope from central differences one texel either side, per uv unit,
  // then per scene unit (the patch's size over its uv size).
  vec2 texel = 1.0 / vec2(textureSize(heightmap, 0));
  vec2 slope = vec2(heightAt(uv + vec2(texel.x, 0.0)) - heightAt(uv - vec2(texel.x, 0.0)),
                    heightAt(uv + vec2(0.0, texel.y)) - heightAt(uv - vec2(0.0, texel.y))) /
               (2.0 * texel);
  slope /= (gl_in[2].gl_Position.xy - gl_in[0].gl_Position.xy) / (controlUv[2] - controlUv[0]);
  gl_Position = mvp * vec4(p, 1.0);
  viewNormal = normalMatrix * vec3(-slope, 1.0);
}
