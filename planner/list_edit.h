// Byte-exact edits of an install list's text, for --fix: one key's value
// replaced, and a comment put on a line of its own above it. Every other byte
// stays as it is: the key's spelling, the blanks around '=' and after the
// value, the line ends (CR LF, LF or CR), the lines around it, the encoding.
// An 8-bit list is edited as bytes; a UTF-16LE list (FF FE) as UTF-16.
#pragma once

#include <string>

#include "planner/plan.h"

// Where the key of a fix lies: the first key of its name in the section the
// run reads (as FindKey finds it), or else in [OS_Language_Tag].
struct EditPlace {
    std::string listSection;  // the section the run reads; empty: none
    unsigned codePage = 1252;  // the code page a UTF-16 list is read in
};

// The value of the key the fix changes as the file holds it (blanks around it
// stripped, quotes kept); false when there is no such key.
bool WrittenValue(const std::string& data, const EditPlace& place, const std::string& key,
                  std::string& value);

// Writes fix.value in place of the key's value and, when fix.commentLine is
// given, that line above the key's line with the key line's own line end.
// False, with the reason and `edited` untouched, when it cannot be done
// exactly: no such key, a value that cannot be written on one line, a UTF-16
// value with characters the code page does not hold (they would be lost).
bool EditList(const std::string& data, const EditPlace& place, const PlanFix& fix,
              std::string& edited, std::string& reason);
