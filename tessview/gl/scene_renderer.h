#pragma once
// Draws a scene's patches with a program and counts what the tessellator
// made of them; records each patch's levels with the level capture program
// (capture_stages.h).
//
// Owns a vertex array, the scene's vertex buffer, the transform feedback
// buffer and two query objects; create() makes them and the destructor
// deletes them while a GL context is current. Copying is disabled. Needs
// OpenGL 4.0 (patches, GL_PRIMITIVES_GENERATED) with GLEW initialised.
//
// What every program receives (the user's stages as the built-in ones):
// - per patch vertex: `in vec3 position`, `in vec3 normal`, `in vec2 uv`;
// - uniforms: `mat4 mvp`, `mat4 modelView`, `mat3 normalMatrix`, `vec3 eye`
//   (the camera in the scene's space), `vec2 viewport` (pixels), `vec2
//   tessInner`, `vec4 tessOuter`, `float heightScale`, `float time`, and the
//   level rule's `float fittedDistance` and `float edgePixels`. Matrices go
//   row-major with transpose GL_TRUE. A name the program lacks is skipped.
// - or the same values in the Vulkan contract's uniform block
//   (vulkan_uniforms.h), when the program has a block named
//   TessviewUniforms: stages written once for both APIs. The block's buffer
//   is bound at the block's binding (0 in the contract's declaration).
// The set levels are also the patch default levels, for a program without
// a control stage.

#include "tessview/core/draw_parts.h"
#include "tessview/core/frame_state.h"
#include "tessview/core/rules.h"
#include "tessview/core/scene.h"
#include "tessview/core/tess_settings.h"

#include <tesskit/shaders/shader_program.h>

#include <GL/glew.h>

#include <string>
#include <utility>
#include <vector>

namespace tessview {

class SceneRenderer {
public:
  SceneRenderer() = default;
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  void create();
  // Uploads the scene's vertices, replacing any before.
  void upload(const Scene& scene);
  int patchCount() const { return patches; }

  // The parts draw() makes its draw in (draw_parts.h); empty, as after
  // upload: one draw of every patch.
  void setParts(std::vector<DrawPart> drawn) { parts_ = std::move(drawn); }
  // The parts as drawn: never empty (one part of every patch).
  std::vector<DrawPart> parts() const;

  // Draws every patch with the program into the bound framebuffer (which the
  // caller clears), depth-tested; wireframe unless fill, in the parts set.
  // Returns GL_PRIMITIVES_GENERATED over them all.
  long long draw(tesskit::ShaderProgram& program, const FrameState& state, bool fill);

  // Draws the uploaded vertices as GL_LINES (pairs) with the program: for a
  // scene of line segments, such as a control cage.
  void drawLines(tesskit::ShaderProgram& program, const FrameState& state);

  // Runs the level capture program (a program linked from the stages of
  // capture_stages.h with kLevelCaptureVaryings captured interleaved) over
  // every patch, with rasterization off, in parts of one batch each
  // (draw_parts.h: two vertices a patch, so no part loses one, and the cost
  // stays linear). True with one record a patch, in patch order; false with
  // error set when GL wrote another number of records than there are
  // patches, or a record names no patch or one twice.
  bool captureLevels(tesskit::ShaderProgram& capture, const FrameState& state,
                     std::vector<PatchLevels>& levels, std::string& error);

  // Draws every patch with the program, rasterization off, capturing
  // primitives (points unless told: GL_LINES or GL_TRIANGLES, as the
  // program's last stage makes them) by transform feedback into the buffer
  // bound at index 0 of GL_TRANSFORM_FEEDBACK_BUFFER, which the caller
  // sizes; returns GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, and in made
  // (when given) GL_PRIMITIVES_GENERATED: more than were written when the
  // buffer was too small. The parts are drawn in one transform feedback, in
  // order.
  GLuint64 drawFeedback(tesskit::ShaderProgram& program, const FrameState& state,
                        const std::vector<DrawPart>& drawn, GLuint64* made = nullptr,
                        GLenum primitives = GL_POINTS);

private:
  void prepare(tesskit::ShaderProgram& program, const FrameState& state);

  GLuint vao = 0;
  GLuint buffer = 0;
  GLuint feedback = 0;
  GLuint generated = 0; // GL_PRIMITIVES_GENERATED
  GLuint written = 0;   // GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN
  GLuint block = 0;     // the TessviewUniforms block's uniform buffer
  int verticesPerPatch = 3;
  int patches = 0;
  std::vector<DrawPart> parts_;
};

// Builds the level capture program (capture_stages.h) into capture, which
// must own no program yet: the vertex stage and the control stage under
// study (compiled with the capture's additions), the capture's evaluation
// and geometry stages, its varyings captured interleaved. False with error
// set to the reason (the additions' or the build's log).
bool buildLevelCapture(tesskit::ShaderProgram& capture, const std::string& vertex,
                       const std::string& control, std::string& error);

// Clears the bound framebuffer to kBackground, depth to 1.
void clearToBackground();

} // namespace tessview
