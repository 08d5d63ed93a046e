#include "capture_stages.h"

#include "glsl_preprocessor.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <utility>
#include <vector>

namespace tessview {

namespace {

bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Walks a preprocessed GLSL text (no comments, macros, conditionals or
// continuations): each directive line (a line whose first token is '#')
// and each other token, with their offsets and the line numbers the
// compiler gives them. A "#line N" directive makes the next line N, or
// N + 1 before GLSL 3.30 (version is the #version line's).
class Scanner {
public:
  explicit Scanner(const std::string& source) : text(source) {}

  struct Token {
    bool directive = false; // the whole directive line; word is its name
    std::string word;       // an identifier, or a single other character
    size_t offset = 0;
    int line = 1;
  };

  bool next(Token& token) {
    skipSpace();
    if (pos >= text.size())
      return false;
    token = Token();
    token.offset = pos;
    token.line = line;
    const char c = text[pos];
    if (c == '#' && atLineStart) {
      token.directive = true;
      const size_t end = std::min(text.find('\n', pos), text.size());
      std::istringstream directive(text.substr(pos + 1, end - pos - 1));
      directive >> token.word;
      int number = 0;
      if (token.word == "version" && directive >> number)
        version = number;
      if (token.word == "line" && directive >> number)
        line = version < 330 ? number : number - 1; // the line end counts one more
      pos = end;
      return true;
    }
    atLineStart = false;
    if (isIdentifierChar(c)) {
      while (pos < text.size() && isIdentifierChar(text[pos]))
        token.word += text[pos++];
    } else {
      token.word = c;
      ++pos;
    }
    return true;
  }

private:
  void skipSpace() {
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) {
      if (text[pos] == '\n') {
        ++line;
        atLineStart = true;
      }
      ++pos;
    }
  }

public:
  int version = 110; // GLSL's for a text without #version

private:
  const std::string& text;
  size_t pos = 0;
  int line = 1;
  bool atLineStart = true;
};

} // namespace

const char* const kLevelCaptureVaryings = "tessview_patch tessview_outer tessview_inner";

bool findControlStageSites(const std::string& source, ControlStageSites& sites,
                           std::string& error) {
  std::string message;
  if (!preprocessGlsl(source, sites.text, message)) {
    error = "the stage does not preprocess: " + message;
    return false;
  }
  Scanner scanner(sites.text);
  Scanner::Token token;
  bool haveDeclarations = false;
  std::vector<std::string> recent; // the last tokens at brace depth 0
  int braces = 0;
  while (scanner.next(token)) {
    if (token.directive)
      continue;
    if (!haveDeclarations) {
      sites.declarations = token.offset;
      sites.declarationLine = token.line;
      sites.lineDirective = scanner.version < 330 ? token.line - 1 : token.line;
      haveDeclarations = true;
    }
    if (token.word == "{") {
      const size_t n = recent.size();
      const bool plain = n >= 4 && recent[n - 4] == "void" && recent[n - 3] == "main" &&
                         recent[n - 2] == "(" && recent[n - 1] == ")";
      const bool withVoid = n >= 5 && recent[n - 5] == "void" && recent[n - 4] == "main" &&
                            recent[n - 3] == "(" && recent[n - 2] == "void" && recent[n - 1] == ")";
      if (braces == 0 && (plain || withVoid)) {
        sites.mainBody = token.offset + 1;
        return true;
      }
      ++braces;
    } else if (token.word == "}") {
      braces = braces > 0 ? braces - 1 : 0;
    }
    if (braces == 0) {
      recent.push_back(token.word);
      if (recent.size() > 5)
        recent.erase(recent.begin());
    }
  }
  error = haveDeclarations ? "the control stage has no definition of main() to capture from"
                           : "the control stage has no declarations or statements";
  return false;
}

bool numberedVertexStage(const std::string& source, std::string& wrapped, std::string& error) {
  ControlStageSites sites;
  if (!findControlStageSites(source, sites, error)) {
    error = "the vertex stage has no void main() definition to number its vertices from";
    return false;
  }
  wrapped = sites.text.substr(0, sites.declarations) +
            "\n#define main tessview_vertex_main\n#line " + std::to_string(sites.lineDirective) +
            "\n" + sites.text.substr(sites.declarations) +
            "\n#undef main\n"
            "flat out int tessview_vertex;\n"
            "void main() {\n"
            "  tessview_vertex_main();\n"
            "  tessview_vertex = gl_VertexID;\n"
            "}\n";
  return true;
}

bool numberedControlStage(const std::string& source, std::string& wrapped, std::string& error,
                          const std::string& moreDeclarations, const std::string& moreStatements) {
  ControlStageSites sites;
  if (!findControlStageSites(source, sites, error))
    return false;
  const std::string declarations = "\n"
                                   "flat in int tessview_vertex[];\n"
                                   "patch out int tessview_patchNumber;\n" +
                                   moreDeclarations + "#line " +
                                   std::to_string(sites.lineDirective) + "\n";
  wrapped = sites.text.substr(0, sites.declarations) + declarations +
            sites.text.substr(sites.declarations, sites.mainBody - sites.declarations) +
            " tessview_patchNumber = tessview_vertex[0] / gl_PatchVerticesIn;" + moreStatements +
            sites.text.substr(sites.mainBody);
  return true;
}

bool numberedStages(const std::vector<StageSource>& stages, std::vector<StageSource>& numbered,
                    std::string& error) {
  numbered = stages;
  for (StageSource& stage : numbered) {
    const bool vertex = stage.stage == tesskit::kCompositeVertex;
    if (!vertex && stage.stage != tesskit::kCompositeTessControl)
      continue;
    std::string text;
    if (!(vertex ? numberedVertexStage(stage.text, text, error)
                 : numberedControlStage(stage.text, text, error))) {
      error = stage.file + ": " + error;
      return false;
    }
    stage.text = std::move(text);
  }
  return true;
}

std::string patchNumberDeclarations(bool controlStage) {
  return controlStage ? "patch in int tessview_patchNumber;\n" : "flat in int tessview_vertex[];\n";
}

std::string patchNumberExpression(bool controlStage) {
  return controlStage ? "tessview_patchNumber" : "(tessview_vertex[0] / gl_PatchVerticesIn)";
}

bool levelCaptureControlStage(const std::string& source, std::string& wrapped, std::string& error,
                              int level) {
  const std::string l = std::to_string(level) + ".0";
  const std::string declarations = "patch out float tessview_levelOuter[4];\n"
                                   "patch out float tessview_levelInner[2];\n"
                                   "void tessview_prologue() {\n"
                                   "  for (int i = 0; i < 4; ++i)\n"
                                   "    gl_TessLevelOuter[i] = " +
                                   l +
                                   ";\n"
                                   "  gl_TessLevelInner[0] = " +
                                   l +
                                   ";\n"
                                   "  gl_TessLevelInner[1] = " +
                                   l +
                                   ";\n"
                                   "}\n"
                                   "#define gl_TessLevelOuter tessview_levelOuter\n"
                                   "#define gl_TessLevelInner tessview_levelInner\n";
  return numberedControlStage(source, wrapped, error, declarations, " tessview_prologue();");
}

std::string levelCaptureEvaluationStage() {
  return "#version 410 core\n"
         "layout(isolines, equal_spacing, point_mode) in;\n"
         "patch in float tessview_levelOuter[4];\n"
         "patch in float tessview_levelInner[2];\n" +
         patchNumberDeclarations(true) +
         "flat out int tessview_patchIn;\n"
         "flat out int tessview_firstIn;\n"
         "out vec4 tessview_outerIn;\n"
         "out vec2 tessview_innerIn;\n"
         "void main() {\n"
         "  tessview_patchIn = " +
         patchNumberExpression(true) +
         ";\n"
         "  tessview_firstIn = gl_TessCoord.x == 0.0 ? 1 : 0;\n"
         "  tessview_outerIn = vec4(tessview_levelOuter[0], tessview_levelOuter[1],\n"
         "                          tessview_levelOuter[2], tessview_levelOuter[3]);\n"
         "  tessview_innerIn = vec2(tessview_levelInner[0], tessview_levelInner[1]);\n"
         "  gl_Position = vec4(0.0, 0.0, 0.0, 1.0);\n"
         "}\n";
}

std::string levelCaptureGeometryStage() {
  return "#version 410 core\n"
         "layout(points) in;\n"
         "layout(points, max_vertices = 1) out;\n"
         "flat in int tessview_patchIn[];\n"
         "flat in int tessview_firstIn[];\n"
         "in vec4 tessview_outerIn[];\n"
         "in vec2 tessview_innerIn[];\n"
         "flat out int tessview_patch;\n"
         "out vec4 tessview_outer;\n"
         "out vec2 tessview_inner;\n"
         "void main() {\n"
         "  if (tessview_firstIn[0] == 0)\n"
         "    return;\n"
         "  tessview_patch = tessview_patchIn[0];\n"
         "  tessview_outer = tessview_outerIn[0];\n"
         "  tessview_inner = tessview_innerIn[0];\n"
         "  gl_Position = vec4(0.0, 0.0, 0.0, 1.0);\n"
         "  EmitVertex();\n"
         "}\n";
}

} // namespace tessview
