#include "tessview/core/capture_stages.h"

#include "embedded_glsl.h"
#include "tessview/core/glsl_pieces.h"
#include "tessview/core/glsl_preprocessor.h"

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

std::string withMainRenamed(const ControlStageSites& sites, const char* name) {
  return sites.text.substr(0, sites.declarations) +
         fillGlsl(glslPiece(kGlsl_capture, "renamed main"),
                  {{"MAIN", name}, {"LINE", std::to_string(sites.lineDirective)}}) +
         sites.text.substr(sites.declarations) + glslPiece(kGlsl_capture, "restored main");
}

std::string withAdditions(const ControlStageSites& sites, const std::string& declarations,
                          const std::string& statements) {
  return sites.text.substr(0, sites.declarations) + declarations +
         fillGlsl(glslPiece(kGlsl_capture, "line"),
                  {{"LINE", std::to_string(sites.lineDirective)}}) +
         sites.text.substr(sites.declarations, sites.mainBody - sites.declarations) + statements +
         sites.text.substr(sites.mainBody);
}

bool numberedVertexStage(const std::string& source, std::string& wrapped, std::string& error) {
  ControlStageSites sites;
  if (!findControlStageSites(source, sites, error)) {
    error = "the vertex stage has no void main() definition to number its vertices from";
    return false;
  }
  wrapped = withMainRenamed(sites, "tessview_vertex_main") +
            glslPiece(kGlsl_capture, "numbered vertex end");
  return true;
}

bool numberedControlStage(const std::string& source, std::string& wrapped, std::string& error,
                          const std::string& moreDeclarations, const std::string& moreStatements) {
  ControlStageSites sites;
  if (!findControlStageSites(source, sites, error))
    return false;
  wrapped = withAdditions(
      sites, glslPiece(kGlsl_capture, "numbered control declarations") + moreDeclarations,
      glslInline(kGlsl_capture, "numbered control statements") + moreStatements);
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
  return glslPiece(kGlsl_capture, controlStage ? "patch number declaration after a control stage"
                                               : "patch number declaration after the vertex stage");
}

std::string patchNumberExpression(bool controlStage) {
  return glslInline(kGlsl_capture, controlStage ? "patch number after a control stage"
                                                : "patch number after the vertex stage");
}

std::string levelCapturePrologue(int level) {
  return fillGlsl(glslPiece(kGlsl_capture, "level capture prologue"),
                  {{"LEVEL", std::to_string(level) + ".0"}});
}

bool levelCaptureControlStage(const std::string& source, std::string& wrapped, std::string& error,
                              int level) {
  return numberedControlStage(source, wrapped, error,
                              fillGlsl(glslPiece(kGlsl_capture, "level capture declarations"),
                                       {{"PROLOGUE", levelCapturePrologue(level)}}),
                              glslInline(kGlsl_capture, "level capture statements"));
}

std::string levelCaptureEvaluationStage() {
  return fillGlsl(glslPiece(kGlsl_capture, "level capture evaluation"),
                  {{"PATCH_NUMBER_DECLARATION", patchNumberDeclarations(true)},
                   {"PATCH_NUMBER", patchNumberExpression(true)}});
}

std::string levelCaptureGeometryStage() {
  return glslPiece(kGlsl_capture, "level capture geometry");
}

} // namespace tessview
