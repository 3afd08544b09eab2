// The style the installtrace pages share (report.html, summary.html): type,
// headings, tables, code, and the colours of the verdict tags, so that a
// verdict looks the same on both.
#pragma once

#include <string>

extern const char PageStyle[];

// The start of a page up to its first heading: the head with the shared style
// and the page's own, then <body> and <h1>title</h1>.
std::string PageStart(const std::string& title, const char* ownStyle);
