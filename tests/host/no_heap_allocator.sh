#!/bin/sh
# Fails when the library references an allocator (malloc and its kin, operator
# new or delete), and also when its symbols cannot be listed: a missing or
# failing nm must not pass for "no allocator".
#   no_heap_allocator.sh NM LIBRARY
nm=$1
library=$2
if ! symbols=$("$nm" -u "$library"); then
  echo "cannot list the symbols of $library with $nm" >&2
  exit 1
fi
if [ -z "$symbols" ]; then
  echo "$nm lists no undefined symbols in $library: it cannot be what the core links against" >&2
  exit 1
fi
found=$(printf '%s\n' "$symbols" | grep -E ' (malloc|calloc|realloc|free|strdup|_Zn[wa][jmy].*|_Zd[la]Pv.*)$')
if [ -n "$found" ]; then
  echo "$library references a heap allocator:" >&2
  printf '%s\n' "$found" >&2
  exit 1
fi
