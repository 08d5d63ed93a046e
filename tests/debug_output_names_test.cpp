// Names and lines of GL debug messages, without a context.
#include <tesskit/util/debug_output.h>

#include <gtest/gtest.h>

using namespace tesskit;

TEST(DebugOutputNames, EveryEnumerantHasItsName) {
  struct Row {
    const char* (*name)(GLenum);
    GLenum value;
    const char* expected;
  } rows[] = {
      {debugSourceName, GL_DEBUG_SOURCE_API, "API"},
      {debugSourceName, GL_DEBUG_SOURCE_WINDOW_SYSTEM, "window system"},
      {debugSourceName, GL_DEBUG_SOURCE_SHADER_COMPILER, "shader compiler"},
      {debugSourceName, GL_DEBUG_SOURCE_THIRD_PARTY, "third party"},
      {debugSourceName, GL_DEBUG_SOURCE_APPLICATION, "application"},
      {debugSourceName, GL_DEBUG_SOURCE_OTHER, "other"},
      {debugSourceName, GL_DEBUG_TYPE_ERROR, "unknown"},
      {debugTypeName, GL_DEBUG_TYPE_ERROR, "error"},
      {debugTypeName, GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR, "deprecated behavior"},
      {debugTypeName, GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR, "undefined behavior"},
      {debugTypeName, GL_DEBUG_TYPE_PORTABILITY, "portability"},
      {debugTypeName, GL_DEBUG_TYPE_PERFORMANCE, "performance"},
      {debugTypeName, GL_DEBUG_TYPE_MARKER, "marker"},
      {debugTypeName, GL_DEBUG_TYPE_PUSH_GROUP, "push group"},
      {debugTypeName, GL_DEBUG_TYPE_POP_GROUP, "pop group"},
      {debugTypeName, GL_DEBUG_TYPE_OTHER, "other"},
      {debugTypeName, 0, "unknown"},
      {debugSeverityName, GL_DEBUG_SEVERITY_HIGH, "high"},
      {debugSeverityName, GL_DEBUG_SEVERITY_MEDIUM, "medium"},
      {debugSeverityName, GL_DEBUG_SEVERITY_LOW, "low"},
      {debugSeverityName, GL_DEBUG_SEVERITY_NOTIFICATION, "notification"},
      {debugSeverityName, GL_DEBUG_SOURCE_API, "unknown"},
  };
  for (const Row& row : rows)
    EXPECT_STREQ(row.name(row.value), row.expected) << "0x" << std::hex << row.value;
}

TEST(DebugOutputNames, LineNamesTheFieldsAndDropsTrailingBreaks) {
  EXPECT_EQ(debugMessageLine(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_ERROR, 1280, GL_DEBUG_SEVERITY_HIGH,
                             "bad enum\n", -1),
            "GL debug (source API, type error, severity high, id 1280): bad enum");
  // An explicit length cuts the text; inner line breaks stay.
  EXPECT_EQ(debugMessageLine(GL_DEBUG_SOURCE_SHADER_COMPILER, GL_DEBUG_TYPE_PERFORMANCE, 7,
                             GL_DEBUG_SEVERITY_LOW, "one\ntwo\r\nthree", 9),
            "GL debug (source shader compiler, type performance, severity low, id 7): one\ntwo");
  EXPECT_EQ(debugMessageLine(GL_DEBUG_SOURCE_OTHER, GL_DEBUG_TYPE_OTHER, 0, 0, nullptr, 0),
            "GL debug (source other, type other, severity unknown, id 0): ");
}
