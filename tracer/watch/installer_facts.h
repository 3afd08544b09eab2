// What installtrace tells of a new process of the run beyond its image: the
// installer engine of its program file (with installplan's detection), and,
// for msiexec, whether another installation held Windows Installer then.
#pragma once

#include <windows.h>

#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

// The engine of each image read so far, by its path in lower case.
using EngineCache = std::unordered_map<std::string, nlohmann::json>;

// The process-start line's engine: "msi" for msiexec.exe (Windows Installer is
// told from the command, as installplan tells it), else the engine told from
// the image file ("nsis", "inno", "installshield", "unknown"); null when the
// image is not known or its file cannot be read. Each image is read once, and
// only the bytes detection looks at. process (may be null) gives the image's
// path in UTF-16, for a path beyond the ANSI code page.
nlohmann::json EngineField(EngineCache& cache, HANDLE process, const std::string& image);

bool IsMsiexec(const std::string& image);

// Whether Windows Installer's mutex (Global\_MSIExecute) is held now, as the
// installer-busy line gives it: true (also when it is there but may not be
// opened), false (there is no such mutex), or null (it could not be opened for
// another reason).
nlohmann::json InstallerBusyNow();
