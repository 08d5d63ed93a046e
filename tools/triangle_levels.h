#pragma once
// What the GL primitive generator makes of the demo's two levels for its
// triangle patch (equal spacing): used to know whether a level key changes
// the picture at all. Pure; no GL call.

// The inner level a triangle is tessellated with: an inner level of 1 with
// an outer level above 1 is taken as 1 + epsilon and rounded up to 2, so
// inner levels 1 and 2 then give the same triangles.
inline int drawnInnerLevel(int innerLevel, int outerLevel) {
  return innerLevel == 1 && outerLevel > 1 ? 2 : innerLevel;
}

// True when the two pairs of levels give the same triangles.
inline bool sameTessellation(int innerA, int outerA, int innerB, int outerB) {
  return outerA == outerB && drawnInnerLevel(innerA, outerA) == drawnInnerLevel(innerB, outerB);
}
