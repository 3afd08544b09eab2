#include "tracer/watch/system_text.h"

std::string SystemErrorText(DWORD error) {
    char text[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, text, sizeof text, nullptr);
    // The system's messages end in a period and a line break; ours go on after them.
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' ||
                          text[length - 1] == ' ' || text[length - 1] == '.')) {
        --length;
    }
    const std::string number = "error " + std::to_string(error);
    if (length == 0) return number;
    return std::string(text, length) + " (" + number + ")";
}
