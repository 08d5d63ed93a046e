in vec3 controlNormal[];
out vec3 viewNormal;

void main() {
  // Corner i weighs t[i].
  vec3 t = gl_TessCoord;
  vec3 p = t.x * gl_in[0].gl_Position.xyz + t.y * gl_in[1].gl_Position.xyz +
           t.z * gl_in[2].gl_Position.xyz;
  vec3 n = t.x * normalize(controlNormal[0]) + t.y * normalize(controlNormal[1]) +
           t.z * normalize(controlNormal[2]);
${DISPLACEMENT}
  gl_Position = mvp * vec4(p, 1.0);
  viewNormal = normalMatrix * n;
}
