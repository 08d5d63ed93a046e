#pragma once
// The JSON report as a value, for the writers that take parts of it (the
// page) without writing it out and reading it back.

#include "tessview/modes/check.h"

#include <nlohmann/json.hpp>

namespace tessview {

// The whole report; reportJson writes the same text as its dump(2) without
// making a value for each patch. withPatches false: "patches" empty.
nlohmann::json reportJsonValue(const CheckResult& result, bool withPatches = true);

// Its small parts alone: "driver", "limits", "scene", "program" and
// "counts", without the patches and findings.
nlohmann::json reportJsonHead(const CheckResult& result);

} // namespace tessview
