#pragma once
// ShaderProgram: one GL program object, the shader objects of its five
// possible stages and a growing log.
//
// Ownership: the object owns the program and the shader objects whose names
// its fields hold and deletes them in clear() and on destruction. A shader
// whose field was overwritten by a second load of the same stage stays
// attached but is no longer deleted by the object. Move-only: a move hands
// the GL names, flags and log over, and the moved-from object is left as if
// newly constructed (owning nothing, so its destruction makes no GL call);
// move assignment first releases what the target owned. Copying is disabled.
// The destructor deletes only while a GL context is current: when the
// context is already gone (a window closed before exit), its objects died
// with it and no GL call is made.
//
// Reporting: operations return a bool; the reason for a failure is appended
// to the log, which only grows and which the owner fetches with getLog() and
// prints. Nothing here prints or throws.
//
// Context: the constructor and getLog() need none; everything else needs a
// current GL context with GLEW initialised. Stage loading needs OpenGL 2.0
// (geometry 3.2, tessellation 4.0); program binaries need
// GL_ARB_get_program_binary (OpenGL 4.1).

#include <tesskit/shaders/shader_stages.h>

#include <GL/glew.h>

#include <cstdint>
#include <memory>
#include <string>

namespace tesskit {

class DataBuffer;
struct Matrix3;
struct Matrix4;
struct Vector2;
struct Vector3;
struct Vector4;

class ShaderProgram {
public:
  ShaderProgram();
  ~ShaderProgram();
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;
  ShaderProgram(ShaderProgram&& other) noexcept;
  ShaderProgram& operator=(ShaderProgram&& other) noexcept;

  // Deletes the program and the five recorded shaders; keeps the log.
  void clear();

  // Stage types: the five of kShaderStages (shader_stages.h), whose log line
  // each load appends. The first load with a usable source creates the
  // program object. A geometry stage needs OpenGL 3.2; the tessellation
  // stages need OpenGL 4.0 or GL_ARB_tessellation_shader. The file forms
  // (loadShader, loadComposite) append "Error loading shader from <name>\n"
  // for a file that cannot be read or is empty, with no GL call. Any other
  // type appends "Unknown shader type.\n" after glCreateShader has flagged
  // GL_INVALID_ENUM, which stays pending and fails the next load.
  bool loadShader(const char* fileName, GLenum type);
  // Given a null buffer or one without bytes, the buffer forms (loadShader,
  // compileShader, loadComposite) append "Error loading shader: no source
  // bytes\n" and give false, with no GL call and no program object made.
  bool loadShader(const DataBuffer* source, GLenum type);
  bool compileShader(GLuint shader, const DataBuffer* source);
  // Also asks for a retrievable binary (GL_PROGRAM_BINARY_RETRIEVABLE_HINT)
  // where GL_ARB_get_program_binary (OpenGL 4.1) is reported.
  bool link();
  bool isLinked() const; // GL_LINK_STATUS of the program

  // Several stages in one call; neither clears the object first.
  // A composite file holds sections opened by "--vertex", "--fragment",
  // "--geometry", "--tesscontrol" and "--tesseval" header lines (any case);
  // every section found is loaded, in that order, then the program is linked.
  bool loadComposite(const char* fileName);
  bool loadComposite(const DataBuffer* composite);
  // A vertex and a fragment stage, then link. From files: a rejected fragment
  // file makes the result false even when the link succeeds; a rejected
  // vertex file does not. Null buffers are skipped.
  bool loadShaders(const char* vertexFile, const char* fragmentFile);
  bool loadShaders(const DataBuffer* vertex, const DataBuffer* fragment);

  std::string getLog() const { return log; }
  // GL's info log of the last compile and of the last link(), as GL gave it
  // (empty when it gave none); the log holds the same text after the step's
  // own line. Each stage load (and compileShader) empties the compile log
  // first, and link() the link log, so a step that stopped before GL
  // compiled or linked (no bytes, an unknown type, a GL error) leaves it
  // empty. A move hands them over; clear() keeps them.
  const std::string& getCompileLog() const { return compileLog; }
  const std::string& getLinkLog() const { return linkLog; }
  // True when no GL error was pending; otherwise logs the error's name.
  bool checkGlError();
  // Append GL's info log of the object, then the name of a pending GL error
  // (as checkGlError), such as the one a name GL does not know raises.
  void appendProgramLog(GLuint program);
  void appendShaderLog(GLuint shader);

  void bind() const;
  void unbind() const;

  GLint getAttribLocation(const char* name) const;
  // Points the named attribute at the bound array buffer and enables it;
  // false, with no other GL call, when the program has no such attribute.
  bool setAttribute(const char* name, GLint components, GLsizei stride, GLintptr offset,
                    GLenum type, bool normalize);

  // Program binaries (OpenGL 4.1 or GL_ARB_get_program_binary). getBinary
  // returns a buffer that owns its block, or null: silently without a
  // program object, a linked program or the extension; given a null format
  // pointer (for getBinary and saveBinary alike) it appends "Binary not
  // retrieved: no format pointer\n" and makes no GL call. saveBinary writes
  // the binary with DataBuffer::saveToFile (never a half-written file) and is
  // false when there is no binary or the file could not be written.
  // loadBinary needs an existing program object (made by a stage load or
  // createProgram) and never creates one; it passes the bytes from the
  // buffer's cursor to its end. Each loadBinary failure appends "Binary not
  // loaded: " and its reason and a line feed to the log. Refused before any
  // GL call, leaving the program and its flags as they were: "no program
  // object", "GL_ARB_get_program_binary not supported", "no bytes", "cannot
  // read <file>", "format 0x<hex> not in GL_PROGRAM_BINARY_FORMATS" (a format
  // the driver does not list). Refused by GL: "not linked", followed by GL's
  // info log of the program. Once GL had the bytes, the result, wasLinked()
  // and !needsRelink() are GL's link status: a refused binary also drops
  // what the program had linked before. No GL error is taken: one pending
  // before the call stays pending, whatever the outcome.
  bool createProgram(); // glCreateProgram unless one exists; true when one does
  std::unique_ptr<DataBuffer> getBinary(GLenum* format);
  bool saveBinary(const char* fileName, GLenum* format);
  bool loadBinary(const DataBuffer* binary, GLenum format);
  bool loadBinary(const char* fileName, GLenum format);

  // Uniforms. The program must be bound (bind()) first: GL's uniform calls
  // address the current program. By-name setters look the location up on each
  // call and return false, with no further GL call, for an absent name.
  // Matrices go with transpose GL_TRUE so shaders see the same rows;
  // setUniformMatrix passes its 16 floats with GL_FALSE.
  bool setUniform(const char* name, const Vector4& value);
  bool setUniform(const char* name, const Vector3& value);
  bool setUniform(const char* name, const Vector2& value);
  bool setUniform(const char* name, float value);
  bool setUniform(const char* name, GLint value);
  bool setUniform(const char* name, GLuint value);
  bool setUniform(const char* name, const Matrix4& value);
  bool setUniform(const char* name, const Matrix3& value);
  bool setUniformMatrix(const char* name, const float* values);
  // By location: any location goes to GL (which ignores -1); result true.
  bool setUniform(GLint location, const Vector4& value);
  bool setUniform(GLint location, const Vector3& value);
  bool setUniform(GLint location, const Vector2& value);
  bool setUniform(GLint location, float value);
  bool setUniform(GLint location, GLint value);
  bool setUniform(GLint location, GLuint value);
  // Refuses every negative location (false, no GL call).
  bool setUniformChecked(GLint location, GLint value);
  // By name: false, with no uniform call, when the name is absent (-1).
  bool setUniformChecked(const char* name, GLint value);

  GLint getUniformLocation(const char* name) const;
  // The first four float components of a uniform (missing ones 0); zeros for
  // an absent name. Larger uniforms (a mat4) are read into a 16-float area,
  // so GL never writes past the result.
  Vector4 getUniformVector(const char* name) const;

  // Uniform blocks (OpenGL 3.1). Queries give 0 when GL does not answer.
  GLuint getUniformBlockIndex(const char* name) const; // GL_INVALID_INDEX if absent
  GLint getUniformBlockSize(GLuint index) const;
  GLint getUniformBlockBinding(GLuint index) const;
  GLint getUniformBlockActiveUniforms(GLuint index) const;
  void setUniformBlockBinding(GLuint index, GLuint binding);
  // Array size and byte offset inside its block; false, outputs untouched,
  // for a name that is not an active uniform.
  bool getUniformOffsetAndSize(const char* name, GLint& offset, GLint& size) const;

  // Bindings that take effect at the next link (they set needsRelink()).
  // The result is always true: GL's error, if any, is left pending.
  bool bindFragDataLocation(const char* name, GLuint colorNumber);
  bool bindFragDataLocationIndexed(const char* name, GLuint colorNumber, GLuint index); // 3.3
  // Names separated by runs of spaces and commas; see splitVaryingNames.
  void setTransformFeedbackVaryings(const char* names, GLenum bufferMode);

  // Program queries; 0 when GL does not answer (no such stage).
  GLint getGeometryInputType() const;
  GLint getGeometryOutputType() const;
  GLint getGeometryVerticesOut() const;
  GLint getTessControlOutputVertices() const; // OpenGL 4.0 or GL_ARB_tessellation_shader

  // Default patch levels (OpenGL 4.0 or GL_ARB_tessellation_shader); no
  // effect unless isTessellationSupported().
  static void setPatchDefaultOuterLevel(const float* values); // four floats
  static void setPatchDefaultInnerLevel(const float* values); // two floats

  // State for the owner: flags and GL names. Values are read with get...(),
  // yes/no states with a question (isLinked, wasLinked, needsRelink).
  bool wasLinked() const { return linked; }
  bool needsRelink() const { return relinkNeeded; }
  GLuint getProgramId() const { return program; }
  GLuint getShaderId(GLenum type) const; // 0 for none or an unknown type
  const std::string& getLastGlError() const { return glErrorText; }

private:
  bool hasSource(const DataBuffer* source); // logs when it has no bytes
  void release();                           // clear() when names are owned and a context is current
  void takeFrom(ShaderProgram& other);
  bool refuseBinary(const std::string& reason);
  GLint programParameter(GLenum parameter) const;
  GLint blockParameter(GLuint index, GLenum parameter) const;

  GLuint program = 0;
  // The last shader loaded for each stage, in the rows' order of kShaderStages:
  // vertex, fragment, geometry, tessellation control, tessellation evaluation.
  GLuint shaders[kCompositeStageCount] = {};
  bool linked = false;
  bool relinkNeeded = true;
  std::string glErrorText;
  std::string compileLog; // getCompileLog()
  std::string linkLog;    // getLinkLog()
  std::string log;
};

} // namespace tesskit
