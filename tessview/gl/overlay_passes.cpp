#include "tessview/gl/overlay_passes.h"

#include "tessview/core/capture_stages.h"
#include "tessview/core/overlay_shaders.h"
#include "tessview/gl/program_build.h"
#include "tessview/core/scenes.h"

#include <tesskit/util/gl_context.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

using tesskit::ShaderProgram;
using tesskit::Vector2;
using tesskit::Vector3;
using tesskit::Vector4;

namespace tessview {

namespace {

const GLint kColorUnit = 1; // the per-patch colours' buffer texture

// Widths in pixels.
const float kWireWidth = 1.5f;
const float kColoredWireWidth = 2.0f; // covers the stages' own one-pixel lines
const float kDotSide = 5.0f;
const float kEdgeWidth = 3.0f;
const float kMarkWidth = 2.0f;
const float kLabelDistance = 6.0f; // from an edge to its label's box

Vector4 rgba(const Color& c) { return Vector4(c.r, c.g, c.b, 1.0f); }

StageSource ownStage(tesskit::CompositeStage stage, const char* name, std::string text) {
  StageSource s;
  s.stage = stage;
  s.file = name;
  s.text = std::move(text);
  return s;
}

void setCommonUniforms(ShaderProgram& program) {
  program.bind();
  program.setUniform("tessview_patchColours", kColorUnit);
  program.setUniform("tessview_stripeColour", rgba(kStripeColor));
  for (int i = 0; i < 4; ++i) {
    const std::string name = "tessview_edgeColours[" + std::to_string(i) + "]";
    program.setUniform(name.c_str(), rgba(kEdgeColors[i]));
  }
  program.unbind();
}

} // namespace

OverlayPasses::~OverlayPasses() { release(); }

OverlayPasses::OverlayPasses(OverlayPasses&& other) noexcept { *this = std::move(other); }

OverlayPasses& OverlayPasses::operator=(OverlayPasses&& other) noexcept {
  if (this != &other) {
    release();
    scene = std::move(other.scene);
    layout = other.layout;
    ownRenderer = std::move(other.ownRenderer);
    renderer = std::exchange(other.renderer, nullptr);
    surface = std::move(other.surface);
    lines = std::move(other.lines);
    marksCapture = std::move(other.marksCapture);
    marked = std::move(other.marked);
    markedState = other.markedState;
    marksCaptured = other.marksCaptured;
    lineArray = std::exchange(other.lineArray, 0);
    lineBuffer = std::exchange(other.lineBuffer, 0);
    colorBuffer = std::exchange(other.colorBuffer, 0);
    colorTexture = std::exchange(other.colorTexture, 0);
    colored = other.colored;
    coloredLevels = std::move(other.coloredLevels);
    coloredMaxLevel = other.coloredMaxLevel;
    textOverlay = std::move(other.textOverlay);
  }
  return *this;
}

void OverlayPasses::release() {
  if ((lineArray || colorTexture) && tesskit::hasCurrentGlContext()) {
    glDeleteVertexArrays(1, &lineArray);
    const GLuint buffers[] = {lineBuffer, colorBuffer};
    glDeleteBuffers(2, buffers);
    glDeleteTextures(1, &colorTexture);
  }
  lineArray = lineBuffer = colorBuffer = colorTexture = 0;
}

bool OverlayPasses::create(const Scene& drawn, std::string& error) {
  ownRenderer = std::make_unique<SceneRenderer>();
  ownRenderer->create();
  ownRenderer->upload(drawn);
  return create(drawn, *ownRenderer, error);
}

bool OverlayPasses::create(const Scene& drawn, SceneRenderer& shared, std::string& error) {
  scene = drawn;
  if (&shared != ownRenderer.get())
    ownRenderer.reset();
  renderer = &shared;
  glGenVertexArrays(1, &lineArray);
  glGenBuffers(1, &lineBuffer);
  glGenBuffers(1, &colorBuffer);
  glGenTextures(1, &colorTexture);
  const std::vector<StageSource> stages = {
      ownStage(tesskit::kCompositeVertex, "tessview line vertex", overlayLineVertexStage()),
      ownStage(tesskit::kCompositeGeometry, "tessview line geometry", overlayLineGeometryStage()),
      ownStage(tesskit::kCompositeFragment, "tessview overlay fragment", overlayFragmentStage())};
  std::string report;
  lines = buildProgram(stages, report);
  if (!lines) {
    error = "tessview's line program does not build: " + report;
    return false;
  }
  setCommonUniforms(*lines);
  return true;
}

void OverlayPasses::setParts(const std::vector<DrawPart>& parts) {
  if (renderer)
    renderer->setParts(parts);
}

bool OverlayPasses::setStages(const std::vector<StageSource>& stages,
                              const ProgramLayout& programLayout, std::string& error) {
  surface.reset();
  marksCaptured = false;
  layout = programLayout;
  colored = ColorMode::Shade;
  coloredLevels.clear();
  const StageSource* evaluation = findStage(stages, tesskit::kCompositeTessEval);
  if (!evaluation || !layout.tessellates) {
    error = "the stages do not tessellate, so tessview's passes have nothing to draw over";
    return false;
  }
  StageSource withAdditions = *evaluation;
  if (!overlayEvaluationStage(evaluation->text, layout.hasControlStage, withAdditions.text, error))
    return false;
  std::vector<StageSource> numbered, passStages;
  if (!numberedStages(stages, numbered, error))
    return false;
  for (const StageSource& stage : numbered)
    if (stage.stage == tesskit::kCompositeVertex || stage.stage == tesskit::kCompositeTessControl)
      passStages.push_back(stage);
  passStages.push_back(withAdditions);
  passStages.push_back(
      ownStage(tesskit::kCompositeGeometry, "tessview overlay geometry",
               overlayGeometryStage(layout.settings.domain, layout.settings.pointMode)));
  passStages.push_back(
      ownStage(tesskit::kCompositeFragment, "tessview overlay fragment", overlayFragmentStage()));
  std::string report;
  surface = buildProgram(passStages, report);
  if (!surface) {
    error = "tessview's passes do not build with these stages:\n" + report;
    return false;
  }
  setCommonUniforms(*surface);
  // Without it the marks keep the scene's corners; the passes still draw.
  std::string ignored;
  if (layout.settings.domain != Domain::Isolines)
    marksCapture.build(stages, ignored);
  return true;
}

bool OverlayPasses::makesLines() const { return surface && !layout.settings.pointMode; }

bool OverlayPasses::makesTriangles() const {
  return makesLines() && layout.settings.domain != Domain::Isolines;
}

bool OverlayPasses::patchCornersMatchLayout() const {
  return scene.patchCount() > 0 &&
         cornerCount(scene) == (layout.settings.domain == Domain::Triangles ? 3 : 4);
}

void OverlayPasses::drawSurface(const FrameState& state, OverlayShape shape,
                                OverlayColoring coloring, const Color& color, float width,
                                bool overFill) {
  if (!surface)
    return;
  surface->bind();
  surface->setUniform("tessview_shape", static_cast<GLint>(shape));
  surface->setUniform("tessview_colouring", static_cast<GLint>(coloring));
  surface->setUniform("tessview_colour", rgba(color));
  surface->setUniform("tessview_viewport", Vector2(state.viewport[0], state.viewport[1]));
  surface->setUniform("tessview_width", width);
  // Over a fill of triangles: depth-tested on their planes; otherwise in
  // front of everything, as a wireframe hides nothing.
  const bool onTop = !overFill || !makesTriangles();
  surface->setUniform("tessview_onTop", onTop ? 1 : 0);
  glActiveTexture(GL_TEXTURE0 + kColorUnit);
  glBindTexture(GL_TEXTURE_BUFFER, colorTexture);
  glActiveTexture(GL_TEXTURE0);
  glDepthMask(GL_FALSE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1.0f, -4.0f);
  renderer->draw(*surface, state, true);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDepthMask(GL_TRUE);
}

std::vector<PatchLevels> OverlayPasses::levelsOf(const FrameState& state,
                                                 const std::vector<PatchLevels>& levels) const {
  if (levels.size() == static_cast<size_t>(scene.patchCount()))
    return levels;
  PatchLevels set;
  std::memcpy(set.inner, state.settings.inner, sizeof set.inner);
  std::memcpy(set.outer, state.settings.outer, sizeof set.outer);
  std::vector<PatchLevels> all(static_cast<size_t>(scene.patchCount()), set);
  for (size_t i = 0; i < all.size(); ++i)
    all[i].patch = static_cast<int>(i);
  return all;
}

bool OverlayPasses::byKind() const {
  return scene.kind == SceneKind::Subdiv &&
         scene.subdivPatches.size() == static_cast<size_t>(scene.patchCount());
}

bool OverlayPasses::drawColored(const FrameState& state, ColorMode color, bool fill,
                                const std::vector<PatchLevels>& given, int maxLevel,
                                std::string& error) {
  if (!surface || color == ColorMode::Shade)
    return true;
  const std::vector<PatchLevels> levels =
      color == ColorMode::Levels ? levelsOf(state, given) : std::vector<PatchLevels>();
  const bool same =
      colored == color && coloredMaxLevel == maxLevel && coloredLevels.size() == levels.size() &&
      (levels.empty() ||
       std::memcmp(coloredLevels.data(), levels.data(), levels.size() * sizeof(PatchLevels)) == 0);
  if (!same) {
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_BUFFER_SIZE, &largest);
    const int patches = scene.patchCount();
    if (patches > largest) {
      error = "colour by " + std::string(color == ColorMode::Levels ? "levels" : "patches") +
              " takes one texel a patch: " + std::to_string(patches) +
              " patches are more than this driver's GL_MAX_TEXTURE_BUFFER_SIZE, " +
              std::to_string(largest);
      return false;
    }
    std::vector<uint8_t> texels(static_cast<size_t>(patches) * 4);
    const auto byte = [](float v) { return static_cast<uint8_t>(std::lround(v * 255.0f)); };
    for (int p = 0; p < patches; ++p) {
      Color c =
          byKind() ? subdivPatchColor(scene.subdivPatches[static_cast<size_t>(p)]) : patchColor(p);
      bool striped = false;
      if (color == ColorMode::Levels) {
        const LevelColoring by =
            colorByLevels(layout.settings, levels[static_cast<size_t>(p)], maxLevel);
        c = by.color;
        striped = by.atMaximum;
      }
      uint8_t* t = &texels[static_cast<size_t>(p) * 4];
      t[0] = byte(c.r);
      t[1] = byte(c.g);
      t[2] = byte(c.b);
      t[3] = striped ? 0 : 255;
    }
    glBindBuffer(GL_TEXTURE_BUFFER, colorBuffer);
    glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(texels.size()), texels.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_TEXTURE_BUFFER, 0);
    glBindTexture(GL_TEXTURE_BUFFER, colorTexture);
    glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA8, colorBuffer);
    glBindTexture(GL_TEXTURE_BUFFER, 0);
    colored = color;
    coloredLevels = levels;
    coloredMaxLevel = maxLevel;
  }
  const OverlayShape shape = layout.settings.pointMode  ? OverlayShape::Dots
                             : fill && makesTriangles() ? OverlayShape::Fill
                                                        : OverlayShape::Wire;
  const float width = shape == OverlayShape::Dots ? kDotSide : kColoredWireWidth;
  drawSurface(state, shape, OverlayColoring::PerPatch, kWireOverFill, width, fill);
  return true;
}

void OverlayPasses::drawShade(const FrameState& state) {
  if (!makesTriangles())
    return;
  glEnable(GL_BLEND);
  glBlendFunc(GL_DST_COLOR, GL_ZERO);
  drawSurface(state, OverlayShape::Fill, OverlayColoring::Shade, kWireOverFill, 0.0f, true);
  glDisable(GL_BLEND);
}

void OverlayPasses::drawWire(const FrameState& state) {
  if (makesLines())
    drawSurface(state, OverlayShape::Wire, OverlayColoring::One, kWireOverFill, kWireWidth, true);
}

void OverlayPasses::drawDots(const FrameState& state, bool overFill) {
  drawSurface(state, OverlayShape::Dots, OverlayColoring::One, kDotColor, kDotSide, overFill);
}

void OverlayPasses::drawOuterEdges(const FrameState& state, bool overFill) {
  if (makesLines())
    drawSurface(state, OverlayShape::OuterEdges, OverlayColoring::One, kWireOverFill, kEdgeWidth,
                overFill);
}

void OverlayPasses::drawSegments(const FrameState& state, const std::vector<Segment>& segments,
                                 const Color& color, float width) {
  if (!lines || segments.empty())
    return;
  std::vector<float> points;
  points.reserve(segments.size() * 6);
  for (const Segment& s : segments)
    points.insert(points.end(), {s.a.x, s.a.y, s.a.z, s.b.x, s.b.y, s.b.z});
  glBindVertexArray(lineArray);
  glBindBuffer(GL_ARRAY_BUFFER, lineBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(points.size() * sizeof(float)),
               points.data(), GL_STREAM_DRAW);
  lines->bind();
  lines->setAttribute("position", 3, 3 * sizeof(float), 0, GL_FLOAT, false);
  lines->setUniform("mvp", state.mvp);
  lines->setUniform("tessview_colour", rgba(color));
  lines->setUniform("tessview_viewport", Vector2(state.viewport[0], state.viewport[1]));
  lines->setUniform("tessview_width", width);
  const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
  glDisable(GL_DEPTH_TEST);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(segments.size() * 2));
  if (depthTest)
    glEnable(GL_DEPTH_TEST);
  lines->unbind();
  glBindVertexArray(0);
}

void OverlayPasses::drawOutlines(const FrameState& state) {
  std::vector<Segment> all;
  for (int p = 0; p < scene.patchCount(); ++p) {
    const std::vector<Segment> loop = patchOutline(scene, p);
    all.insert(all.end(), loop.begin(), loop.end());
  }
  drawSegments(state, all, kOutlineColor, kMarkWidth);
}

void OverlayPasses::drawDiscarded(const FrameState& state, const std::vector<PatchLevels>& given,
                                  int maxLevel) {
  const std::vector<PatchLevels> levels = levelsOf(state, given);
  std::vector<Segment> all;
  for (int p = 0; p < scene.patchCount() && p < static_cast<int>(levels.size()); ++p) {
    if (!colorByLevels(layout.settings, levels[static_cast<size_t>(p)], maxLevel).discarded)
      continue;
    const std::vector<Segment> cross = crossOut(scene, p);
    all.insert(all.end(), cross.begin(), cross.end());
  }
  drawSegments(state, all, kDiscardedColor, kMarkWidth);
}

void OverlayPasses::drawCracks(const FrameState& state, const std::vector<CrackEdge>& cracks) {
  drawSegments(state, crackSegments(scene, cracks), kCrackColor, kEdgeWidth);
}

bool OverlayPasses::patchMarks(const FrameState& state, std::vector<Vector3>& corners,
                               std::vector<Vector3>& middles) {
  const int width = static_cast<int>(state.viewport[0]);
  const int height = static_cast<int>(state.viewport[1]);
  const Domain domain = layout.settings.domain;
  const int edges = usedLevels(domain).outer;
  corners.assign(static_cast<size_t>(cornerCount(scene)), Vector3(0.0f));
  middles.assign(static_cast<size_t>(edges), Vector3(0.0f));
  if (surface && marksCapture.built() && domain != Domain::Isolines) {
    if (!marksCaptured || !sameFrameState(state, markedState)) {
      std::vector<PatchLevels> levels;
      std::string error;
      std::vector<CapturedVertex> all;
      marksCaptured = marksCapture.capture(*renderer, state, 0, all, levels, error);
      marked.clear();
      for (const CapturedVertex& v : all)
        if (v.patch == 0)
          marked.push_back(v);
      markedState = state;
    }
    // Each corner is an end of an edge; each place must be there.
    bool found = marksCaptured;
    for (int i = 0; i < edges && found; ++i) {
      int a, b;
      outerEdgeCorners(domain, i, a, b);
      Vector4 at[3];
      const float ts[3] = {0.0f, 0.5f, 1.0f};
      for (int k = 0; k < 3 && found; ++k)
        found = placeOnOuterEdge(marked, domain, i, ts[k], at[k]);
      Vector3* places[3] = {&corners[static_cast<size_t>(a)], &middles[static_cast<size_t>(i)],
                            &corners[static_cast<size_t>(b)]};
      for (int k = 0; k < 3 && found; ++k)
        found = clipToPixels(at[k], width, height, places[k]->x, places[k]->y);
    }
    if (found)
      return true;
  }
  for (size_t i = 0; i < corners.size(); ++i)
    if (!projectToPixels(state.mvp, cornerPosition(scene, 0, static_cast<int>(i)), width, height,
                         corners[i].x, corners[i].y))
      return false;
  for (int i = 0; i < edges; ++i) {
    int a, b;
    outerEdgeCorners(domain, i, a, b);
    middles[static_cast<size_t>(i)] =
        (corners[static_cast<size_t>(a)] + corners[static_cast<size_t>(b)]) * 0.5f;
  }
  return true;
}

void OverlayPasses::drawDirections(const FrameState& state) {
  if (!patchCornersMatchLayout())
    return;
  std::vector<Vector3> corners, middles;
  if (!patchMarks(state, corners, middles))
    return;
  // Drawn on the screen's plane: a patch seen edge-on there has no arrows.
  const Vector3 normal = cross(corners[1] - corners[0], corners[2] - corners[0]);
  if (!(normal.length() > 1e-3f))
    return;
  const std::vector<DirectionArrow> arrows = directionArrows(layout.settings.domain, corners);
  // The strokes, given in pixels, through the line program (unblended, as
  // the other marks): pixels to clip space.
  FrameState inPixels = state;
  inPixels.mvp =
      tesskit::Matrix4::translate(Vector3(-1.0f, 1.0f, 0.0f)) *
      tesskit::Matrix4::scale(Vector3(2.0f / state.viewport[0], -2.0f / state.viewport[1], 1.0f));
  std::vector<Segment> strokes;
  for (const DirectionArrow& a : arrows)
    strokes.insert(strokes.end(), {a.shaft, a.head[0], a.head[1]});
  drawSegments(inPixels, strokes, kDirectionColor, kMarkWidth);
  if (!textOverlay.begin(static_cast<int>(state.viewport[0]), static_cast<int>(state.viewport[1])))
    return;
  for (const DirectionArrow& a : arrows) {
    // Beyond the tip, along the shaft.
    const Vector3 along = a.shaft.b - a.shaft.a;
    const float length = along.length();
    const float k = length > 0.0f ? 9.0f / length : 0.0f;
    const std::string letter(1, a.letter);
    float w, h;
    textOverlay.textSize(letter, w, h);
    textOverlay.addText(a.shaft.b.x + along.x * k - w / 2, a.shaft.b.y + along.y * k - h / 2,
                        kDirectionColor, letter);
  }
  textOverlay.draw();
}

void OverlayPasses::drawEdgeLabels(const FrameState& state) {
  if (!patchCornersMatchLayout())
    return;
  std::vector<Vector3> corners, middles;
  if (!patchMarks(state, corners, middles))
    return;
  if (!textOverlay.begin(static_cast<int>(state.viewport[0]), static_cast<int>(state.viewport[1])))
    return;
  Vector3 centre(0.0f);
  for (const Vector3& c : corners)
    centre = centre + c;
  centre = centre / static_cast<float>(corners.size());
  for (size_t i = 0; i < middles.size(); ++i) {
    int a, b;
    outerEdgeCorners(layout.settings.domain, static_cast<int>(i), a, b);
    const Vector3 pa = corners[static_cast<size_t>(a)], pb = corners[static_cast<size_t>(b)];
    // The edge's normal on the screen, away from the patch's centre; the
    // label's box lies wholly beyond the edge's middle by kLabelDistance
    // along it.
    const float mx = middles[i].x, my = middles[i].y;
    float nx = pa.y - pb.y, ny = pb.x - pa.x;
    const float length = std::sqrt(nx * nx + ny * ny);
    if (length == 0.0f)
      continue;
    nx /= length;
    ny /= length;
    if (nx * (mx - centre.x) + ny * (my - centre.y) < 0.0f) {
      nx = -nx;
      ny = -ny;
    }
    const std::string label = "outer[" + std::to_string(i) + "]";
    float w, h;
    textOverlay.textSize(label, w, h);
    const float out = kLabelDistance + std::fabs(nx) * w / 2 + std::fabs(ny) * h / 2;
    // Kept inside the scene's part of the picture, as a patch may reach its
    // border (or lie under the panel).
    const float left = state.sceneLeft + 2.0f;
    const float x = std::fmin(std::fmax(mx + nx * out - w / 2, left), state.viewport[0] - w - 2);
    const float y = std::fmin(std::fmax(my + ny * out - h / 2, 2.0f), state.viewport[1] - h - 2);
    textOverlay.addText(x, y, kEdgeColors[i], label);
  }
  textOverlay.draw();
}

void OverlayPasses::drawLegend(const FrameState& state, const std::string& title,
                               const std::vector<LegendEntry>& entries) {
  if (!textOverlay.begin(static_cast<int>(state.viewport[0]), static_cast<int>(state.viewport[1])))
    return;
  float w, h;
  textOverlay.textSize(title, w, h);
  const float top = 8.0f, row = h + 4.0f, swatch = h - 2.0f;
  float width = w;
  for (const LegendEntry& e : entries) {
    float ew, eh;
    textOverlay.textSize(e.text, ew, eh);
    width = std::fmax(width, swatch + 6.0f + ew);
  }
  // At the top right: the window's panel takes the top left.
  const float x = std::fmax(8.0f, state.viewport[0] - width - 8.0f);
  const Color backdrop = {0.0f, 0.0f, 0.0f};
  textOverlay.addBox(x - 4.0f, top - 4.0f, x + width + 4.0f,
                     top + row * static_cast<float>(entries.size() + 1), backdrop);
  textOverlay.addText(x, top, kDirectionColor, title);
  for (size_t i = 0; i < entries.size(); ++i) {
    const LegendEntry& e = entries[i];
    const float y = top + row * static_cast<float>(i + 1);
    const float x1 = x + swatch, y1 = y + swatch;
    if (e.kind == LegendEntry::Discarded) {
      textOverlay.addLine(x, y, x1, y1, e.color, 1.5f);
      textOverlay.addLine(x, y1, x1, y, e.color, 1.5f);
    } else {
      textOverlay.addBox(x, y, x1, y1, e.color);
      if (e.kind == LegendEntry::Maximum)
        for (float s = x + 2.0f; s < x1; s += 4.0f)
          textOverlay.addBox(s, y, s + 2.0f, y1, kStripeColor);
    }
    textOverlay.addText(x + swatch + 6.0f, y - 1.0f, kDirectionColor, e.text);
  }
  textOverlay.draw();
}

bool OverlayPasses::draw(const FrameState& state, const OverlayChoice& choice,
                         const std::vector<PatchLevels>& levels, int maxLevel,
                         const std::vector<CrackEdge>& cracks, std::string& error) {
  const bool ok = drawColored(state, choice.color, choice.fill, levels, maxLevel, error);
  if (choice.fill && makesTriangles()) {
    drawShade(state);
    drawWire(state);
  }
  const bool isolines = choice.marks && layout.settings.domain == Domain::Isolines;
  if (isolines)
    drawOutlines(state);
  const bool single = choice.marks && sceneDescriptor(scene.kind).marked;
  if (single) {
    drawOuterEdges(state, choice.fill);
    drawDirections(state);
  }
  // Over the lines, so that each dot stays whole.
  if (choice.dots || isolines)
    drawDots(state, choice.fill);
  if (single)
    drawEdgeLabels(state);
  if (choice.color == ColorMode::Levels) {
    drawDiscarded(state, levels, maxLevel);
    drawLegend(state, "largest level", levelLegend(maxLevel));
  }
  if (choice.color == ColorMode::Patches && byKind())
    drawLegend(state, "patch kind", subdivLegend());
  drawCracks(state, cracks);
  return ok;
}

} // namespace tessview
