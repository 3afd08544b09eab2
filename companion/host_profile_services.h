// On a host that is not Windows, the configuration code's profile reads go to
// real files through the project's profile reader, each read anew. A companion
// that has read a file already hands its bytes over here, and every later
// read of that name sees them: a pipe can be read only once, and a file that
// changes between reads would give a plan that contradicts itself.
#pragma once

#include <string>

void KeepProfileFile(const std::string& fileName, const std::string& bytes);
