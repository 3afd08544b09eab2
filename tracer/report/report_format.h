// Small pieces of wording shared by the reports: times, exit codes, bytes from
// the traced machine made safe for a terminal or a web page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// "12.35 s"
std::string FormatSeconds(double seconds);
// "12.35 s", or "-" when it was not seen.
std::string FormatTime(const std::optional<double>& seconds);
// Seconds rounded to the millisecond, for report.json.
double RoundSeconds(double seconds);

// "0", "3", "3221225477 (0xC0000005)"; a hint for the codes Windows Installer
// uses to ask for a restart.
std::string FormatExitCode(std::uint32_t code);

// Bytes for a terminal or a text file: control characters (which could move a
// terminal's cursor or clear its screen) written as \xNN, all else as it is.
std::string PrintableBytes(const std::string& bytes);

// Bytes in the ANSI code page for HTML text or an attribute: the markup
// characters escaped, bytes above 127 taken as Windows-1252 and written as
// character references, control characters as \xNN.
std::string HtmlBytes(const std::string& bytes);
