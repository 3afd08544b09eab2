// Reading a whole input file for the companions: an install list, a trace.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

// Reads the file name into data, once, from start to end: a pipe or a device
// works too, but only up to maxBytes, so that something like /dev/zero cannot
// grow without end. False with a short reason when name is a folder, cannot be
// opened or read, or holds more than maxBytes; kind names what the file should
// be ("an install list") for those reasons.
bool ReadWholeFile(const std::string& name, std::size_t maxBytes, const char* kind,
                   std::string& data, std::string& reason);

// Writes data to the file name, made or emptied first; false with a short
// reason (the name and why) when it cannot be opened or written whole.
bool WriteWholeFile(const std::filesystem::path& name, const std::string& data,
                    std::string& reason);
