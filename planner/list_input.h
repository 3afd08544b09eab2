// Reading the install list's file: once, whatever it is (a pipe can be read
// only once), and no more than any real list could be.
#pragma once

#include <cstddef>
#include <string>

// Far above any real install list (a few kilobytes): a file beyond this is
// not read, so that a device such as /dev/zero cannot grow without end.
constexpr std::size_t MaxListBytes = std::size_t(16) << 20;

// The whole file, or false with the reason it cannot be read.
bool ReadListFile(const std::string& name, std::string& data, std::string& reason);

// Makes the profile functions, which read the list by its name, read these
// very bytes: true and the name they are to read. On Windows a file that is
// not a regular file is copied to a temporary one (removed by
// ForgetProfileCopy); elsewhere the host's profile services are handed the
// bytes.
bool ServeToProfileFunctions(const std::string& name, const std::string& data,
                             std::string& profileName, std::string& reason);
// The same for text that is no file's (an install list as --fix edits it): on
// Windows always a temporary copy, elsewhere the bytes under a name of their own.
bool ServeTextToProfileFunctions(const std::string& data, std::string& profileName,
                                 std::string& reason);
void ForgetProfileCopy();
