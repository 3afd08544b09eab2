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

// "0", "3", "3221225477 (0xC0000005)".
std::string FormatExitCode(std::uint32_t code);

// Bytes for a terminal or a text file: control characters (which could move a
// terminal's cursor or clear its screen) written as \xNN, all else as it is.
// The bytes 0x80 to 0x9F count as control characters too: a terminal that
// reads its bytes as Latin-1 takes them as C1 controls (0x9B begins a control
// sequence, like ESC [).
std::string PrintableBytes(const std::string& bytes);

struct SingleByteCodePage;

// Bytes in the ANSI code page for HTML text or an attribute: the markup
// characters escaped, bytes above 127 taken as characters of the code page
// (Windows-1252 when none is given) and written as character references,
// control characters (and bytes the code page has no character for) as \xNN.
std::string HtmlBytes(const std::string& bytes, const SingleByteCodePage* codePage = nullptr);

// Unicode text (UTF-8, such as the computer's name) for HTML: the markup
// characters escaped, control characters and bytes that are not UTF-8 as \xNN.
std::string HtmlText(const std::string& utf8);
// The same for a terminal or a text file: control characters and bytes that
// are not UTF-8 as \xNN, all else as it is.
std::string PrintableText(const std::string& utf8);
// Bytes in the traced machine's code page (Windows-1252 when none is given) as
// UTF-8, for files read by other programs (summary.csv); control characters
// are kept.
std::string Utf8FromBytes(const std::string& bytes, const SingleByteCodePage* codePage = nullptr);
