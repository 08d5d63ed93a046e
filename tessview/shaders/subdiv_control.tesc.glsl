#version 410 core
// Tessellation control stage of the subdiv scene. Levels ${LEVEL_RULE}.
// Outer levels: [0] the edge u = 0, [1] v = 0, [2] u = 1, [3] v = 1.
layout(vertices = 16) out;
uniform mat4 mvp;             //@if screen
uniform vec2 viewport;        //@if screen
uniform float edgePixels;     //@if screen
uniform vec4 tessOuter;       //@if !screen
uniform vec3 eye;             //@if eye
uniform float fittedDistance; //@if eye
uniform vec2 tessInner;       //@if fixed
in vec3 vertexMidpoint[];
in float vertexTransitions[];
// The segments of each transition edge's halves (by outer level index),
// from its start; 0 on the other edges.
patch out vec4 firstHalf;
patch out vec4 secondHalf;
${TO_PIXELS}

// An edge's level, by its ends alone (in either order), so every patch
// along the edge, and a coarser one along either half, gives it the same
// bits. At most half GL's maximum: a transition edge takes the segments
// of both its halves.
float edgeLevel(vec3 a, vec3 b) {
  return min(tessOuter[0], float(gl_MaxTessGenLevel / 2));                         //@if fixed
  precise vec3 midpoint = 0.5 * (a + b);                                           //@if distance
  precise float level = tessOuter[0] * fittedDistance / distance(midpoint, eye);   //@if distance
  precise float level = distance(toPixels(a), toPixels(b)) / edgePixels;           //@if screen
  // The common mistake: the level from the patch's centre, not the edge's.        //@if centre
  vec3 centre = 0.25 * (gl_in[0].gl_Position.xyz + gl_in[3].gl_Position.xyz +      //@if centre
                        gl_in[12].gl_Position.xyz + gl_in[15].gl_Position.xyz);    //@if centre
  float level = tessOuter[0] * fittedDistance / distance(centre, eye);             //@if centre
  return clamp(level, 1.0, float(gl_MaxTessGenLevel / 2));                         //@if !fixed
}

// Each outer level's edge: its first and last control point, and its bit
// in the transition edges (whose midpoint vertex has that number).
const int edgeStart[4] = int[4](0, 0, 3, 12);
const int edgeEnd[4] = int[4](12, 3, 15, 15);
const int edgeBit[4] = int[4](3, 0, 1, 2);

void main() {
  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
  if (gl_InvocationID == 0) {
    int transitions = int(vertexTransitions[5]);
    vec4 outer;
    firstHalf = vec4(0.0);
    secondHalf = vec4(0.0);
    for (int i = 0; i < 4; ++i) {
      vec3 a = gl_in[edgeStart[i]].gl_Position.xyz;
      vec3 b = gl_in[edgeEnd[i]].gl_Position.xyz;
      if ((transitions & (1 << edgeBit[i])) != 0) {
        // Two finer patches meet this edge, each along one half: the edge
        // takes the segments GL gives each half (equal spacing rounds up).
        vec3 m = vertexMidpoint[edgeBit[i]];
        firstHalf[i] = ceil(edgeLevel(a, m));
        secondHalf[i] = ceil(edgeLevel(m, b));
        outer[i] = firstHalf[i] + secondHalf[i];
      } else {
        outer[i] = edgeLevel(a, b);
      }
    }
    vec2 inner = tessInner;                                                  //@if fixed
    vec2 inner = vec2((outer[0] + outer[1] + outer[2] + outer[3]) / 4.0);    //@if !fixed
    gl_TessLevelInner[0] = inner[0];
    gl_TessLevelInner[1] = inner[1];
    gl_TessLevelOuter[0] = outer[0];
    gl_TessLevelOuter[1] = outer[1];
    gl_TessLevelOuter[2] = outer[2];
    gl_TessLevelOuter[3] = outer[3];
  }
}
