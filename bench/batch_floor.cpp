// The floor for tessview's batch picture: what a careful hand-written program
// pays for the same work. An EGL surfaceless context (Mesa), one program of
// the built-in single-patch stages (vertex, control, evaluation, fragment),
// the triangle patch drawn as a wireframe into a framebuffer object with the
// primitives counted, read back, written as an RGB PNG with the encoding
// tessview uses (png_file.h) to a temporary file that is flushed and renamed
// over the target, then the process ends at once. It loads only the GL entry
// points it calls, through eglGetProcAddress, and links only EGL and libpng.
//
//   batch_floor OUT.png [WIDTHxHEIGHT]     (default 512x512)
//
// Prints "primitives: N"; status 1 with the reason on standard error.
#include "png_file.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>
#include <png.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The entry points called, each loaded once.
// A list of names, as many a line as fit: laid out by hand.
// clang-format off
#define FLOOR_GL(X)                                                                  \
  X(PFNGLCREATESHADERPROC, CreateShader) X(PFNGLSHADERSOURCEPROC, ShaderSource)       \
  X(PFNGLCOMPILESHADERPROC, CompileShader) X(PFNGLGETSHADERIVPROC, GetShaderiv)       \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog) X(PFNGLCREATEPROGRAMPROC, CreateProgram) \
  X(PFNGLATTACHSHADERPROC, AttachShader) X(PFNGLLINKPROGRAMPROC, LinkProgram)         \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv) X(PFNGLUSEPROGRAMPROC, UseProgram)           \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation) X(PFNGLUNIFORM2FPROC, Uniform2f) \
  X(PFNGLUNIFORM4FPROC, Uniform4f) X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)     \
  X(PFNGLGETATTRIBLOCATIONPROC, GetAttribLocation)                                    \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays) X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray) \
  X(PFNGLGENBUFFERSPROC, GenBuffers) X(PFNGLBINDBUFFERPROC, BindBuffer)               \
  X(PFNGLBUFFERDATAPROC, BufferData) X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer) \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                        \
  X(PFNGLPATCHPARAMETERIPROC, PatchParameteri)                                        \
  X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers) X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer) \
  X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                                      \
  X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                                      \
  X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                                \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)                        \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                          \
  X(PFNGLVIEWPORTPROC, Viewport) X(PFNGLCLEARCOLORPROC, ClearColor) X(PFNGLCLEARPROC, Clear) \
  X(PFNGLENABLEPROC, Enable) X(PFNGLDEPTHFUNCPROC, DepthFunc)                         \
  X(PFNGLPOLYGONMODEPROC, PolygonMode) X(PFNGLGENQUERIESPROC, GenQueries)             \
  X(PFNGLBEGINQUERYPROC, BeginQuery) X(PFNGLENDQUERYPROC, EndQuery)                   \
  X(PFNGLGETQUERYOBJECTUI64VPROC, GetQueryObjectui64v) X(PFNGLDRAWARRAYSPROC, DrawArrays) \
  X(PFNGLPIXELSTOREIPROC, PixelStorei) X(PFNGLREADPIXELSPROC, ReadPixels)
// clang-format on

#define FLOOR_DECLARE(type, name) type gl##name = nullptr;
FLOOR_GL(FLOOR_DECLARE)
#undef FLOOR_DECLARE

bool loadGl() {
#define FLOOR_LOAD(type, name)                                                                     \
  gl##name = reinterpret_cast<type>(eglGetProcAddress("gl" #name));                                \
  if (!gl##name)                                                                                   \
    return false;
  FLOOR_GL(FLOOR_LOAD)
#undef FLOOR_LOAD
  return true;
}

// tessview's built-in stages for the default single patch: triangles, equal
// spacing, counter-clockwise, levels from the uniforms.
const char* const kStages[4] = {
    "#version 410 core\n"
    "in vec3 position;\n"
    "void main() {\n"
    "  gl_Position = vec4(position, 1.0);\n"
    "}\n",
    "#version 410 core\n"
    "layout(vertices = 3) out;\n"
    "uniform vec2 tessInner;\n"
    "uniform vec4 tessOuter;\n"
    "void main() {\n"
    "  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;\n"
    "  if (gl_InvocationID == 0) {\n"
    "    gl_TessLevelInner[0] = tessInner.x;\n"
    "    gl_TessLevelInner[1] = tessInner.y;\n"
    "    gl_TessLevelOuter[0] = tessOuter.x;\n"
    "    gl_TessLevelOuter[1] = tessOuter.y;\n"
    "    gl_TessLevelOuter[2] = tessOuter.z;\n"
    "    gl_TessLevelOuter[3] = tessOuter.w;\n"
    "  }\n"
    "}\n",
    "#version 410 core\n"
    "layout(triangles, equal_spacing, ccw) in;\n"
    "uniform mat4 mvp;\n"
    "void main() {\n"
    "  vec4 p = gl_TessCoord.x * gl_in[0].gl_Position +\n"
    "           gl_TessCoord.y * gl_in[1].gl_Position +\n"
    "           gl_TessCoord.z * gl_in[2].gl_Position;\n"
    "  gl_Position = mvp * p;\n"
    "}\n",
    "#version 410 core\n"
    "out vec4 color;\n"
    "void main() {\n"
    "  color = vec4(1.0, 0.85, 0.2, 1.0);\n"
    "}\n"};
const GLenum kStageTypes[4] = {GL_VERTEX_SHADER, GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER,
                               GL_FRAGMENT_SHADER};

int fail(const char* what) {
  std::fprintf(stderr, "batch_floor: %s\n", what);
  return 1;
}

bool hasWord(const char* list, const char* word) {
  const size_t n = std::strlen(word);
  for (const char* p = list ? std::strstr(list, word) : nullptr; p; p = std::strstr(p + 1, word))
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0'))
      return true;
  return false;
}

bool makeContext() {
  auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay)
    return false;
  EGLDisplay display =
      getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr) ||
      !eglBindAPI(EGL_OPENGL_API))
    return false;
  EGLConfig config = EGL_NO_CONFIG_KHR;
  if (!hasWord(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_no_config_context")) {
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(display, wanted, &config, 1, &count) || count < 1)
      return false;
  }
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                               4,
                               EGL_CONTEXT_MINOR_VERSION,
                               1,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_CONTEXT_OPENGL_FORWARD_COMPATIBLE,
                               EGL_TRUE,
                               EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
  return context != EGL_NO_CONTEXT &&
         eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
}

GLuint buildProgram() {
  const GLuint program = glCreateProgram();
  for (int i = 0; i < 4; ++i) {
    const GLuint shader = glCreateShader(kStageTypes[i]);
    glShaderSource(shader, 1, &kStages[i], nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[1024] = "";
      glGetShaderInfoLog(shader, sizeof log, nullptr, log);
      std::fprintf(stderr, "%s", log);
      return 0;
    }
    glAttachShader(program, shader);
  }
  glLinkProgram(program);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  return linked ? program : 0;
}

// tessview's default view of the single patch: a 40 degree perspective (near
// 0.05, far 20) from the fitted distance 1.75 on +z, column-major.
void defaultMvp(float aspect, float m[16]) {
  double fovy = 40.0;
  if (aspect < 1.0f)
    fovy = 2.0 * std::atan(std::tan(20.0 * M_PI / 180.0) / aspect) * 180.0 / M_PI;
  const float f = static_cast<float>(1.0 / std::tan(fovy * M_PI / 360.0));
  const float n = 0.05f, far = 20.0f, distance = 1.75f;
  const float a = (far + n) / (n - far), b = 2.0f * far * n / (n - far);
  std::memset(m, 0, 16 * sizeof(float));
  m[0] = f / aspect;
  m[5] = f;
  m[10] = a;
  m[11] = -1.0f;
  m[14] = -a * distance + b;
  m[15] = distance;
}

struct Bytes {
  std::vector<unsigned char> data;
};

void append(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->data.insert(out->data.end(), data, data + size);
}

void noFlush(png_structp) {}

// RGBA rows, bottom first as GL reads them, encoded as an RGB PNG top first:
// libpng drops the filler byte and takes the rows in reverse.
bool encode(int width, int height, unsigned char* rgba, Bytes& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png)))
    return false;
  png_set_write_fn(png, &out, append, noFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, kPngRowFilters);
  png_set_compression_level(png, kPngCompressionLevel);
  png_write_info(png, info);
  png_set_filler(png, 0, PNG_FILLER_AFTER);
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    rows[static_cast<size_t>(y)] =
        rgba + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) * 4;
  png_write_rows(png, rows.data(), static_cast<png_uint_32>(height));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// A temporary file beside the target, flushed, renamed over it, and the
// folder flushed.
bool replaceFile(const std::string& path, const Bytes& bytes) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  std::string temporary = (slash == std::string::npos ? "" : folder) + ".floor-XXXXXX";
  const int fd = mkstemp(&temporary[0]);
  if (fd < 0)
    return false;
  const bool written =
      write(fd, bytes.data.data(), bytes.data.size()) == static_cast<ssize_t>(bytes.data.size()) &&
      fsync(fd) == 0;
  if (close(fd) != 0 || !written || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: batch_floor OUT.png [WIDTHxHEIGHT]\n");
    return 2;
  }
  int width = 512, height = 512;
  if (argc == 3 &&
      (std::sscanf(argv[2], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)) {
    std::fprintf(stderr, "batch_floor: bad size '%s'\n", argv[2]);
    return 2;
  }
  if (!makeContext())
    return fail("no OpenGL 4.1 context through EGL surfaceless");
  if (!loadGl())
    return fail("a GL entry point is missing");

  GLuint renderbuffers[2], framebuffer;
  glGenRenderbuffers(2, renderbuffers);
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                            renderbuffers[0]);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    return fail("the framebuffer is incomplete");

  const GLuint program = buildProgram();
  if (!program)
    return fail("the program does not build");
  const float corners[9] = {-0.5f, -0.5f, 0.0f, 0.5f, -0.5f, 0.0f, 0.0f, 0.5f, 0.0f};
  GLuint vertexArray, buffer, query;
  glGenVertexArrays(1, &vertexArray);
  glBindVertexArray(vertexArray);
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  const GLint position = glGetAttribLocation(program, "position");
  glVertexAttribPointer(static_cast<GLuint>(position), 3, GL_FLOAT, GL_FALSE, 0, nullptr);
  glEnableVertexAttribArray(static_cast<GLuint>(position));
  float mvp[16];
  defaultMvp(static_cast<float>(width) / static_cast<float>(height), mvp);
  glUseProgram(program);
  glUniform2f(glGetUniformLocation(program, "tessInner"), 1.0f, 1.0f);
  glUniform4f(glGetUniformLocation(program, "tessOuter"), 1.0f, 1.0f, 1.0f, 1.0f);
  glUniformMatrix4fv(glGetUniformLocation(program, "mvp"), 1, GL_FALSE, mvp);
  glPatchParameteri(GL_PATCH_VERTICES, 3);

  glViewport(0, 0, width, height);
  glClearColor(0.05f, 0.05f, 0.08f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glGenQueries(1, &query);
  glBeginQuery(GL_PRIMITIVES_GENERATED, query);
  glDrawArrays(GL_PATCHES, 0, 3);
  glEndQuery(GL_PRIMITIVES_GENERATED);
  GLuint64 primitives = 0;
  glGetQueryObjectui64v(query, GL_QUERY_RESULT, &primitives);

  std::vector<unsigned char> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  Bytes encoded;
  if (!encode(width, height, rgba.data(), encoded))
    return fail("libpng cannot encode the picture");
  if (!replaceFile(argv[1], encoded)) {
    std::fprintf(stderr, "batch_floor: cannot write '%s': %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  std::printf("primitives: %llu\n", static_cast<unsigned long long>(primitives));
  std::fflush(stdout);
  _exit(0); // no teardown of GL and EGL: the process ends here
}
