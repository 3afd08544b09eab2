// The style the installtrace pages share (report.html, summary.html): type,
// headings, tables, code, and the colours of the verdict tags, so that a
// verdict looks the same on both.
#pragma once

extern const char PageStyle[];
