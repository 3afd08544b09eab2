// The environment installwait expands %NAME% in (companion/wait_command.h):
// on Windows, installplan's own; elsewhere, the variables every Windows has,
// with the values Windows gives them by default, as a program of the given
// bits sees them. A variable not known here is left as written, and the plan
// then cannot tell what the command names.
#pragma once

#include "companion/wait_command.h"

// bits: of the installseq that runs the list, and so of the installwait it
// starts; windows64: the image is 64-bit Windows (without --root: assumed).
VariableLookup RunEnvironment(int bits, bool windows64);
