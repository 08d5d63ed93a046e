//@ stage
#version 410 core
${LAYOUT}
uniform mat4 mvp;
void main() {
${INTERPOLATION}
  gl_Position = mvp * p;
}
//@ layout
layout(${DOMAIN}, ${SPACING}, ccw${POINT_MODE}) in;
//@ triangles
  vec4 p = gl_TessCoord.x * gl_in[0].gl_Position +
           gl_TessCoord.y * gl_in[1].gl_Position +
           gl_TessCoord.z * gl_in[2].gl_Position;
//@ quads
  vec4 bottom = mix(gl_in[0].gl_Position, gl_in[1].gl_Position, gl_TessCoord.x);
  vec4 top = mix(gl_in[3].gl_Position, gl_in[2].gl_Position, gl_TessCoord.x);
  vec4 p = mix(bottom, top, gl_TessCoord.y);
