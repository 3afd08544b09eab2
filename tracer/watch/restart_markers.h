// Whether Windows had a restart pending when the run began: the markers that
// Windows Update, component servicing and pending file renames leave in the
// registry, read once at the start in the 64-bit view where there is one.
#pragma once

#include <nlohmann/json.hpp>

// Adds restart_pending (true, false, or null when no marker could be read) and
// restart_markers (the names of the markers found set) to trace-start's fields.
void AddRestartMarkers(nlohmann::json& fields);
