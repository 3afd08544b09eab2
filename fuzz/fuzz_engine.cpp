// Engine detection over any bytes: it reads only within the file and ends.
#include <cstddef>
#include <cstdint>

#include "planner/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DetectEngine(data, size);
    return 0;
}
