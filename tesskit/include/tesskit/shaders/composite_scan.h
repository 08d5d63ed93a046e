#pragma once
// The section scan of a composite shader file. Pure: no GL.
//
// Lines end at "\n" (a "\r" before it stays in the line). A line whose first
// two bytes are "--" is a header; its name is the rest, trimmed and lower-cased,
// and must equal one of the five keywords exactly, or the section it opens is
// ignored. A section runs from the line after its header to the end of its
// last content line (its "\n" included). A keyword that heads several
// sections keeps the last one with at least one content line.

#include <tesskit/shaders/shader_stages.h>

#include <cstdint>
#include <string>

namespace tesskit {

// Sections are found for the stages of kShaderStages (shader_stages.h), by
// their keywords; ranges[k] is the text of kShaderStages[k].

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
// The position in kShaderStages of the keyword a header name (the text after
// "--") selects, or -1.
int compositeKeyword(const std::string& headerName);

} // namespace tesskit
