// summary.html: one self-contained page in the style of report.html: the
// whole, each item of the lists, and a matrix of machines by items coloured
// by verdict, which a small script sorts by any column. Made to stay light
// for thousands of machines: one table, a class and a hover text per cell, no
// inline styles. Every value from a trace is escaped.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tracer/report/page_style.h"
#include "tracer/report/report_format.h"
#include "tracer/summary/renderers.h"

namespace {

// Rules for this page's own tables, handed to PageStart. The one-letter classes are the ones
// VerdictClass returns and the script's rank table reads, so the three lists must name the same
// letters. A cell's class is "c", then its verdict letter, then "v" and/or "d" as extra markers.
const char Style[] = R"(
body{max-width:none}
table.facts th{text-align:left;padding:2px 18px 2px 0;font-weight:600;color:#4a5468;white-space:nowrap}
table.items td,table.items th{padding:3px 10px 3px 0;text-align:left;vertical-align:top;border-bottom:1px solid #eef0f4}
table.items td.n{text-align:right;white-space:nowrap}
.box{max-height:80vh;overflow:auto;border:1px solid #dde1e8}
#m{font-size:12px}
#m th{position:sticky;top:0;background:#f6f7f9;cursor:pointer;padding:3px 6px;text-align:left;white-space:nowrap;
 border-bottom:1px solid #c9ced8;z-index:1}
#m td{padding:1px 6px;white-space:nowrap;border-bottom:1px solid #f0f1f4}
#m td.c{min-width:22px;text-align:right;color:#fff;border:1px solid #fff}
.i{background:#2e9e5b}.n{background:#7fb88f}.u{background:#8a94a6}.r{background:#2f6fba}
.R{background:#e8a33d}.f{background:#d93025}.s{background:#b71c1c}.x{background:#a1887f}.k{background:#f2c14e}
.na{background:#fff}.v{outline:2px dashed #1f2430;outline-offset:-3px}.d{box-shadow:inset 0 0 0 3px #6a1b9a}
.o-failed,.o-unreadable{color:#c62828;font-weight:600}.o-cut{color:#b26a00;font-weight:600}
span.c{display:inline-block;width:14px;height:12px;vertical-align:middle;margin:0 4px 0 10px}
)";

// Verdicts' classes and their order when a column is sorted (worst first).
const char* VerdictClass(Verdict verdict) {
    // Each verdict maps to its own one-letter class; the letter is also the key the script uses to
    // rank a cell when a column is sorted.
    switch (verdict) {
        case Verdict::Installed: return "i";
        case Verdict::NothingRegistered: return "n";
        case Verdict::Unverified: return "u";
        case Verdict::Removed: return "r";
        case Verdict::RestartRequired: return "R";
        case Verdict::Failed: return "f";
        case Verdict::NotStarted: return "s";
        case Verdict::NotReached: return "x";
        case Verdict::Cut: return "k";
    }
    // Reached only for a value outside the enumeration; such a cell is drawn and ranked as "u".
    return "u";
}

// Sorts the matrix in the browser. key() reads a heading's data-t: "s" gives lower-cased text; "n"
// gives a number from data-k or the text, with -1 when none parses; "v" gives rank*1e7 - seconds.
// Example: a failed cell of 120 s keys to -120, an installed cell of 30 s to 79999970, so failures
// come first and, within a verdict, slower cells first. The verdict is the second word of the
// cell's class, and "na" when there is none. Each click flips the heading's data-d, starting
// ascending. Keys are computed once per sort, and the rows are moved back through one fragment.
const char Script[] = R"(
(function(){
var rank={f:0,s:1,k:2,x:3,R:4,u:5,n:6,r:7,i:8,na:9};
var table=document.getElementById('m'),body=table.tBodies[0];
function key(row,i,type){var c=row.cells[i];
 if(type=='s')return c.textContent.toLowerCase();
 var n=parseFloat(c.getAttribute('data-k')||c.textContent);if(isNaN(n))n=-1;
 if(type=='v'){var r=rank[c.className.split(' ')[1]||'na'];return r*1e7-n;}
 return n;}
Array.prototype.forEach.call(table.tHead.rows[0].cells,function(th,i){
 th.onclick=function(){var type=th.getAttribute('data-t'),dir=th.getAttribute('data-d')=='1'?-1:1;
  th.setAttribute('data-d',dir==1?'1':'-1');
  var rows=Array.prototype.slice.call(body.rows),keys=new Map();
  rows.forEach(function(r){keys.set(r,key(r,i,type));});
  rows.sort(function(a,b){var x=keys.get(a),y=keys.get(b);return x<y?-dir:x>y?dir:0;});
  var f=document.createDocumentFragment();rows.forEach(function(r){f.appendChild(r);});body.appendChild(f);};});
})();
)";

std::string Count(int n) { return std::to_string(n); }

// Label and html are inserted as given, so callers pass only numbers, built text or values already
// escaped.
std::string Row(const std::string& label, const std::string& html) {
    return "<tr><th>" + label + "</th><td>" + html + "</td></tr>\n";
}

std::string Whole(const Fleet& fleet) {
    std::string out = "<table class=\"facts\">\n";
    out += Row("machines", Count(fleet.traces) + " traces read, " + Count(fleet.ok) + " ok");
    out += Row("complete", Count(fleet.complete) + " traced to their end");
    out += Row("cut", Count(fleet.cut));
    out += Row("with failures", Count(fleet.failed));
    out += Row("unreadable", Count(fleet.unreadable));
    out += Row("time lost", FormatSeconds(fleet.vainSeconds) + " to vain searches, " +
                                FormatSeconds(fleet.dialogSeconds) + " to dialogs (all machines)");
    // With one list the row says only "1 version". With several, each list gets a line with its
    // machine count and the summary's item numbers it holds, numbered from 1; for example, columns
    // {0,2} print as "items 1 3".
    std::string lists = Count(int(fleet.lists.size())) + (fleet.lists.size() == 1 ? " version" : " versions");
    for (size_t l = 0; fleet.lists.size() > 1 && l < fleet.lists.size(); ++l) {
        lists += "<br>list " + Count(int(l) + 1) + " (" + Count(fleet.lists[l].machines) + " machines): items";
        for (int column : fleet.lists[l].columns) lists += " " + Count(column + 1);
    }
    out += Row("install lists", lists);
    return out + "</table>\n";
}

std::string Items(const Fleet& fleet) {
    std::string out =
        "<div class=\"scroll\"><table class=\"items\">\n<tr><th>#</th><th>command line</th><th>machines</th>"
        "<th>installed</th><th>failed</th><th>restart</th><th>vain minute</th><th>dialog</th><th>cut</th>"
        "<th>median</th><th>90th pct</th><th>worst</th></tr>\n";
    for (int column = 0; column < int(fleet.items.size()); ++column) {
        const ItemTally& item = fleet.items[column];
        // Not-started machines are counted with the failed ones. Each distinct failure then adds a
        // "count × exit code" line, and a failure with no exit code reads "not started".
        std::string failed = Count(item.Count(Verdict::Failed) + item.Count(Verdict::NotStarted));
        for (const auto& failure : item.failures)
            failed += "<br>" + Count(failure.second) + " &#215; " +
                      (failure.first.code ? FormatExitCode(*failure.first.code) : std::string("not started")) +
                      (failure.first.meaning.empty() ? "" : " " + HtmlBytes(failure.first.meaning));
        std::string dialog = Count(item.dialog);
        // Dialog titles are raw bytes, escaped with the item's code page like its command line.
        for (const auto& title : item.dialogTitles)
            dialog += "<br>" + Count(title.second) + " &#215; <code>" + HtmlBytes(title.first, item.codePage) + "</code>";
        // When QuantilesOf yields nothing, the three time columns show "-".
        const std::optional<Quantiles> q = QuantilesOf(item.seconds);
        out += "<tr><td class=\"n\">" + Count(column + 1) + "</td><td><code>" +
               HtmlBytes(item.commandLine, item.codePage) + "</code>" + HtmlBytes(OccurrenceNote(fleet, column)) +
               "</td><td class=\"n\">" + Count(item.machines) + "</td><td class=\"n\">" +
               Count(item.Count(Verdict::Installed)) + "</td><td>" + failed + "</td><td class=\"n\">" +
               Count(item.Count(Verdict::RestartRequired)) + "</td><td class=\"n\">" + Count(item.vainMinute) +
               "</td><td>" + dialog + "</td><td class=\"n\">" + Count(item.Count(Verdict::Cut)) +
               "</td><td class=\"n\">" + (q ? FormatSeconds(q->median) : "-") + "</td><td class=\"n\">" +
               (q ? FormatSeconds(q->p90) : "-") + "</td><td class=\"n\">" + (q ? FormatSeconds(q->max) : "-") +
               "</td></tr>\n";
    }
    return out + "</table></div>\n";
}

// Draws a swatch for each verdict from value 0 through Unverified, then the two markers on a white
// swatch, since "v" and "d" are outlines drawn over a verdict's colour.
std::string Legend() {
    std::string out = "<p>";
    for (int v = 0; v <= int(Verdict::Unverified); ++v)
        out += "<span class=\"c " + std::string(VerdictClass(Verdict(v))) + "\"></span>" + VerdictName(Verdict(v));
    return out + "<span class=\"c na v\"></span>lost the minute<span class=\"c na d\"></span>waited on a dialog"
                 "<br>Each cell: the item's seconds on that machine. Click a heading to sort.</p>\n";
}

// Whole seconds with no unit, for the text of a matrix cell: 12.6 becomes "13". The script parses
// this text when it sorts.
std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", seconds);
    return text;
}

// The empty cell of a column the machine's list does not have.
const char NoCell[] = "<td class=\"c na\"></td>";

// Returns a row with no closing </tr> and only as many item cells as fleet.items has now;
// SummaryHtmlRow records that count so WriteSummaryHtml can pad the row later.
std::string MatrixRow(const Fleet& fleet, const MachineRow& machine) {
    const std::string name = HtmlText(machine.computer) + (machine.computerNamed ? "" : " (folder)");
    std::string out = "<tr><td>";
    out += machine.report.empty() ? name : "<a href=\"" + HtmlText(machine.report) + "\">" + name + "</a>";
    const char* outcome = MachineOutcomeName(machine.outcome);
    // The outcome cell's class is "o-" plus the outcome's name, which picks its colour; the error,
    // if any, becomes its hover text.
    out += std::string("</td><td class=\"o-") + outcome + "\"" +
           (machine.error.empty() ? "" : " title=\"" + HtmlBytes(machine.error) + "\"") + ">" + outcome + "</td><td>" +
           (machine.seconds ? FormatSeconds(*machine.seconds) : "") + "</td><td>";
    // worst is an index into cells, and is negative when there is no worst item. The row shows the
    // summary's item number, counted from 1, rather than the number the item has in the machine's
    // own list.
    if (machine.worst >= 0) {
        const Cell& cell = machine.cells[machine.worst];
        out += Count(cell.column + 1) + " " + machine.worstWhy;
    }
    out += "</td>";
    // Places the machine's cells by summary column; a column the machine's list lacks stays null
    // and gets an empty "na" cell.
    std::vector<const Cell*> byColumn(fleet.items.size(), nullptr);
    for (const Cell& cell : machine.cells) byColumn[cell.column] = &cell;
    for (const Cell* cell : byColumn) {
        if (!cell) {
            out += NoCell;
            continue;
        }
        // The verdict letter must stay the second class word, because that is the word the script
        // reads.
        std::string classes = std::string("c ") + VerdictClass(cell->verdict);
        if (cell->vainMinute) classes += " v";
        if (cell->dialog) classes += " d";
        // The hover text gives the item's number in the machine's own list, which may differ from
        // the column heading.
        std::string title = "its list's item " + Count(cell->number) + ": " + VerdictName(cell->verdict);
        if (cell->exitCode) title += ", exit code " + FormatExitCode(*cell->exitCode);
        if (cell->vainMinute) title += ", lost the minute";
        if (cell->dialog) title += ", waited on a dialog";
        // A negative seconds value means no time is known: the cell is left empty, and the script
        // then keys it with -1 seconds.
        if (cell->seconds >= 0) title += ", " + FormatSeconds(cell->seconds);
        out += "<td class=\"" + classes + "\" title=\"" + title + "\">" +
               (cell->seconds >= 0 ? Seconds(cell->seconds) : "") + "</td>";
    }
    return out;  // the row is ended when the page is put together
}

// Each heading's data-t tells the script how to key its column: "s" for text, "n" for a number,
// "v" for a verdict cell.
std::string MatrixHead(const Fleet& fleet) {
    std::string out = "<div class=\"box\"><table id=\"m\">\n<thead><tr><th data-t=\"s\">computer</th>"
                      "<th data-t=\"s\">outcome</th><th data-t=\"n\">first logon</th><th data-t=\"n\">worst item</th>";
    for (int column = 0; column < int(fleet.items.size()); ++column)
        out += "<th data-t=\"v\" title=\"" + HtmlBytes(fleet.items[column].commandLine, fleet.items[column].codePage) +
               "\">" + Count(column + 1) + "</th>";
    return out + "</tr></thead>\n<tbody>\n";
}

}  // namespace

// Prefixes the row with the number of items known when it was built. For example, a row built when
// the fleet had 5 items gets 2 empty cells appended if the page ends with 7.
std::string SummaryHtmlRow(const Fleet& fleet, const MachineRow& machine) {
    return std::to_string(fleet.items.size()) + " " + MatrixRow(fleet, machine) + "\n";
}

// rows holds the lines from SummaryHtmlRow, written out as each trace was read. The page's head is
// written first, then each row is padded and closed, then the table is closed and the script
// added.
bool WriteSummaryHtml(std::FILE* out, const Fleet& fleet, std::FILE* rows) {
    std::string head = PageStart("installtrace summary", Style);
    head += Whole(fleet);
    head += "<h2>Items</h2>\n" + Items(fleet);
    head += "<h2>Machines by items</h2>\n" + Legend() + MatrixHead(fleet);
    if (std::fputs(head.c_str(), out) < 0) return false;
    // Each row as written: "<columns it has> <tr>...", on a line of its own.
    if (std::fflush(rows) != 0 || std::fseek(rows, 0, SEEK_SET) != 0) return false;
    std::string line;
    // Lines are gathered one byte at a time; bytes after the last '\n' are never written out.
    for (int c; (c = std::fgetc(rows)) != EOF;) {
        if (c != '\n') {
            line += char(c);
            continue;
        }
        const size_t space = line.find(' ');
        // The leading count ends at the first space; the row text starts after it.
        const size_t has = std::strtoul(line.c_str(), nullptr, 10);
        std::string row = line.substr(space + 1);
        for (size_t column = has; column < fleet.items.size(); ++column) row += NoCell;
        row += "</tr>\n";
        if (std::fputs(row.c_str(), out) < 0) return false;
        line.clear();
    }
    // Tells a read error apart from the normal end of the file.
    if (std::ferror(rows)) return false;
    // The script comes after the table so that getElementById finds the table when the script
    // runs.
    const std::string tail = "</tbody></table></div>\n<script>" + std::string(Script) + "</script>\n</body>\n</html>\n";
    return std::fputs(tail.c_str(), out) >= 0;
}
