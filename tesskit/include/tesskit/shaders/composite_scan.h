#pragma once
// The section scan of a composite shader file. Pure: no GL.
//
// Lines end at "\n" (a "\r" before it stays in the line). A line whose first
// two bytes are "--" is a header; its name is the rest, trimmed and lower-cased,
// and must equal one of the five keywords exactly, or the section it opens is
// ignored. A section runs from the line after its header to the end of its
// last content line (its "\n" included). A keyword that heads several
// sections keeps the last one with at least one content line.

#include <cstdint>
#include <string>

namespace tesskit {

// Stages in load order, with their section keywords.
enum CompositeStage { kCompositeVertex, kCompositeFragment, kCompositeGeometry,
                      kCompositeTessControl, kCompositeTessEval, kCompositeStageCount };
extern const char* const kCompositeKeywords[kCompositeStageCount];

struct SectionRange {
  int32_t start = 0;
  int32_t end = 0; // one past the last byte; empty when end <= start
  bool empty() const { return end <= start; }
};

struct CompositeSections {
  SectionRange ranges[kCompositeStageCount];
};

// Scans bytes [from, length) of text.
CompositeSections scanComposite(const uint8_t* text, int32_t length, int32_t from);
// The keyword a header name (the text after "--") selects, or -1.
int compositeKeyword(const std::string& headerName);

} // namespace tesskit
