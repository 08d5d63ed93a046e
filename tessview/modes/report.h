#pragma once
// --report FILE: what --check found, for a project's CI to keep or read,
// each format one writer over the check's result, chosen by the file's
// extension and replaced atomically:
//   .json  every count, patch, finding and the driver's limits (nlohmann-json,
//          but for the patches, written directly in its layout; the keys are
//          listed in docs/tessview.md, "Inspectors and --check");
//   .html  one self-contained page: the picture with its findings marked,
//          the patches' outlines coloured by levels (painted by the page),
//          the findings and the patches (their columns in base64, which the
//          page decodes when it needs them)
//          (its HTML, CSS and script live in tessview/report/);
//   .xml   JUnit XML: a test suite a picture, a test case an inspector, a
//          failure a finding (nothing drawn and driver findings, and a
//          check that could not run, are errors).
// A sweep's reports hold one picture each of its settings (not .json).

#include "tessview/modes/check.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tessview {

// One picture's check as the reports show it.
struct CheckedPicture {
  std::string name;                // the picture's file, or its settings in a sweep
  std::string error;               // not empty: the check could not run, and why
  std::vector<std::string> stages; // the user's stage files, none for the built-in stages
  CheckResult result;
  // PNG file: the picture with the findings marked (made only for a page,
  // which paints the picture coloured by levels itself from the outlines).
  std::vector<uint8_t> marked;
};

// The report as JSON text (two-space indented, a line feed at the end).
std::string reportJson(const CheckResult& result);
std::string reportJunit(const std::vector<CheckedPicture>& pictures);
std::string reportHtml(const std::vector<CheckedPicture>& pictures);

// Whether any of paths is a page (whose pictures must then be made).
bool wantsPage(const std::vector<std::string>& paths);

// Writes each report of paths in its format; false at the first that
// cannot be written, with its path and the system's reason.
bool writeReports(const std::vector<std::string>& paths,
                  const std::vector<CheckedPicture>& pictures, std::string& failed,
                  std::string& reason);

} // namespace tessview
