//@ stage
#version 410 core
// Tessellation control stage of the ${SCENE}.
// Levels ${LEVEL_RULE}.
// Outer levels: ${OUTER_LEVELS}.
layout(vertices = ${VERTICES}) out;
uniform mat4 mvp;             //@if mvp
uniform vec3 eye;             //@if eye
uniform vec2 viewport;        //@if screen
uniform vec2 tessInner;       //@if fixed
uniform vec4 tessOuter;       //@if !screen
uniform float fittedDistance; //@if eye
uniform float edgePixels;     //@if screen
uniform float heightScale;    //@if heightScale
uniform sampler2D heightmap;  //@if heightmap
in vec3 vertexNormal[];       //@if normals
out vec3 controlNormal[];     //@if normals
in vec2 vertexUv[];           //@if uv
out vec2 controlUv[];         //@if uv
${PN_OUTPUTS}
${HEIGHT_FUNCTION}
${RULE_FUNCTIONS}
${CORNER_FUNCTIONS}
${PN_FUNCTIONS}
${PHONG_FUNCTIONS}
${CULL_FUNCTION}

void main() {
  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
  controlNormal[gl_InvocationID] = vertexNormal[gl_InvocationID]; //@if normals
  controlUv[gl_InvocationID] = vertexUv[gl_InvocationID];         //@if uv
  if (gl_InvocationID == 0) {
${PN_POINTS}
${LEVELS}
${CULL}
    gl_TessLevelInner[0] = inner[0];
    gl_TessLevelInner[1] = inner[1];
    gl_TessLevelOuter[0] = outer[0];
    gl_TessLevelOuter[1] = outer[1];
    gl_TessLevelOuter[2] = outer[2];
    gl_TessLevelOuter[3] = outer[3];
  }
}
//@ pn outputs
// The PN triangle's control points and mid-edge normals (the corners
// give the rest).
patch out vec3 b210, b120, b021, b012, b102, b201, b111;
patch out vec3 n110, n011, n101;
//@ height function

// The terrain's height at uv, in scene units along +z.
float heightAt(vec2 uv) {
  return textureLod(heightmap, uv, 0.0).r * heightScale;
}
//@ distance functions

// The edge's set level, scaled by how much nearer to the eye than the
// fitted distance its midpoint is. The midpoint is symmetric in a and b
// and the arithmetic precise, so both patches along an edge give it the
// same level.
float edgeLevel(float setLevel, int a, int b) {
  precise vec3 midpoint = 0.5 * (gl_in[a].gl_Position.xyz + gl_in[b].gl_Position.xyz);
  // On the surface: raised by the height halfway along the edge. //@if terrain
  midpoint.z += heightAt(0.5 * (vertexUv[a] + vertexUv[b]));       //@if terrain
  precise float level = setLevel * fittedDistance / distance(midpoint, eye);
  return max(level, 1.0);
}
//@ screen functions
${TO_PIXELS}
//@if terrain
// Patch vertex i raised to the terrain's surface.                         //@if terrain
vec3 onSurface(int i) {                                                   //@if terrain
  return gl_in[i].gl_Position.xyz + vec3(0.0, 0.0, heightAt(vertexUv[i])); //@if terrain
}                                                                         //@if terrain

// The edge's length on screen over the pixels one segment should span.
// The same for a and b swapped, so both patches along an edge agree.
float edgeLevel(int a, int b) {
  precise float level = distance(toPixels(onSurface(a)), toPixels(onSurface(b))) / edgePixels; //@if terrain
  precise float level = distance(toPixels(gl_in[a].gl_Position.xyz), //@if !terrain
                                 toPixels(gl_in[b].gl_Position.xyz)) / edgePixels; //@if !terrain
  return max(level, 1.0);
}
//@ centre functions

// The patch's centre: the mean of its corners, on the terrain's surface. //@if terrain
// The patch's centre: the mean of its corners.                           //@if !terrain
vec3 patchCentre() {
  vec3 centre = (${CORNER_POSITIONS}) / ${CORNERS};
  centre.z += heightAt((${CORNER_UVS}) / ${CORNERS}); //@if terrain
  return centre;
}

// The common mistake: every level from the distance of the patch's
// centre. Two patches sharing an edge give it different levels where
// their centres' distances differ, and the surface cracks there.
float patchLevel(float setLevel) {
  return max(setLevel * fittedDistance / distance(patchCentre(), eye), 1.0);
}
//@ corner position
gl_in[${I}].gl_Position.xyz
//@ corner uv
vertexUv[${I}]
//@ pn points
    edgePoints(0, 1, b210, b120);
    edgePoints(1, 2, b021, b012);
    edgePoints(2, 0, b102, b201);
    // The middle point: the edge points' mean, moved on away from the
    // corners' mean by half the distance between them.
    vec3 E = (b210 + b120 + b021 + b012 + b102 + b201) / 6.0;
    vec3 V = (P(0) + P(1) + P(2)) / 3.0;
    b111 = E + (E - V) / 2.0;
    n110 = edgeNormal(0, 1);
    n011 = edgeNormal(1, 2);
    n101 = edgeNormal(2, 0);
//@ fixed levels
    vec4 outer = tessOuter;
    vec2 inner = tessInner;
//@ rule levels
    // Each edge's level from its own midpoint, so the patches on both sides //@if distance
    // of an edge agree on it.                                               //@if distance
    // Each edge's level from its own length on screen, so the patches on    //@if screen
    // both sides of an edge agree on it.                                     //@if screen
    // Every level from the patch's centre.                                   //@if centre
    vec4 outer;
${EDGES}
${UNUSED_EDGES}
    vec2 inner = vec2((${OUTER_SUM}) / ${EDGE_COUNT});
//@ distance edge
    outer[${I}] = edgeLevel(tessOuter[${I}], ${A}, ${B}); // ${EDGE}, vertices ${A}-${B}
//@ screen edge
    outer[${I}] = edgeLevel(${A}, ${B}); // ${EDGE}, vertices ${A}-${B}
//@ centre edge
    outer[${I}] = patchLevel(tessOuter[${I}]); // ${EDGE}, vertices ${A}-${B}
//@ unused edge
    outer[${I}] = 1.0; // unused by ${DOMAIN}
//@ outer level
outer[${I}]
//@ cull
${HULL}
    // Out of view: outer levels of 0 make GL discard the patch.
    if (outsideView(hull)) {
      outer = vec4(0.0);
      inner = vec2(0.0);
    }
//@ pn hull
    // The PN triangle lies within the hull of its control points.
    vec3 hull[10] = vec3[10](P(0), P(1), P(2), b210, b120, b021, b012, b102, b201, b111);
//@ phong hull
    // The Phong triangle lies within the hull of its control points.
    vec3 hull[6] = vec3[6](P(0), P(1), P(2),
                           phongEdge(0, 1), phongEdge(1, 2), phongEdge(2, 0));
//@ terrain hull
    // The terrain lies between its flat grid and that grid raised by heightScale.
    vec3 hull[8];
    for (int i = 0; i < 4; ++i) {
      hull[i] = gl_in[i].gl_Position.xyz;
      hull[4 + i] = hull[i] + vec3(0.0, 0.0, heightScale);
    }
//@ patch hull
    // A Bezier patch lies within the hull of its control points. //@if control net
    // A flat patch lies within the hull of its corners.          //@if !control net
    vec3 hull[${POINTS}];
    for (int i = 0; i < ${POINTS}; ++i)
      hull[i] = gl_in[i].gl_Position.xyz;
