#pragma once
// --report FILE.json: what --check found, for a project's CI to keep or
// read, written with nlohmann-json and replaced atomically. The keys are
// listed in the README ("Testing your tessellation stages").

#include "check.h"

#include <string>

namespace tessview {

// The report as JSON text (two-space indented, a line feed at the end).
std::string reportJson(const CheckResult& result);

// Writes it; false with the system's reason.
bool writeReport(const std::string& path, const std::string& json, std::string& reason);

} // namespace tessview
