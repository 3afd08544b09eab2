/*
 * Keeps the CSS shared by both pages as one raw string and builds each page's opening from it.
 * PageStart puts PageStyle and then the page's own rules in a single style element, so the page's
 * rules come later and override shared ones of equal specificity.
 */
#include "tracer/report/page_style.h"

// The tag classes are the verdict names that the pages write into the class attribute, so a
// verdict without a rule here keeps the grey .tag background.
const char PageStyle[] = R"(
body{font:14px/1.45 "Segoe UI",system-ui,-apple-system,"DejaVu Sans",sans-serif;color:#1f2430;
 margin:24px auto;padding:0 24px;max-width:1160px;background:#fff}
h1{font-size:22px;margin:0 0 4px}
h2{font-size:17px;margin:28px 0 8px;border-bottom:1px solid #dde1e8;padding-bottom:4px}
h3{font-size:15px;margin:18px 0 4px}
table{border-collapse:collapse}
.code{font-weight:600;font-family:Consolas,"DejaVu Sans Mono",monospace;font-size:13px}
code{font-family:Consolas,"DejaVu Sans Mono",monospace;font-size:13px;word-break:break-all}
.tag{display:inline-block;padding:0 8px;border-radius:10px;font-size:12px;font-weight:600;color:#fff;background:#5f6b7e}
.tag.installed{background:#2e9e5b}.tag.removed{background:#2f6fba}
.tag.failed,.tag.not-started{background:#d93025}
.tag.restart-required,.tag.cut{background:#e8a33d}
.tag.not-reached{background:#a1887f}
.scroll{overflow-x:auto}
)";

// title goes into both title and h1 as given, so callers pass text that needs no escaping;
// ownStyle must point to a C string.
std::string PageStart(const std::string& title, const char* ownStyle) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>" + title + "</title>\n<style>" + PageStyle + ownStyle +
           "</style>\n</head>\n<body>\n<h1>" + title + "</h1>\n";
}
