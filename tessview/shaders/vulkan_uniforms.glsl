layout(std140, set = 0, binding = 0) uniform TessviewUniforms {
  mat4 mvp;
  mat4 modelView;
  mat3 normalMatrix;
  vec3 eye;
  float heightScale;
  vec2 viewport;
  vec2 tessInner;
  vec4 tessOuter;
  float time;
  float fittedDistance;
  float edgePixels;
};
