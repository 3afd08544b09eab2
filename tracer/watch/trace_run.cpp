#include "tracer/watch/trace_run.h"

// Placeholder until the watching lands.
TraceRunResult TraceRun(const TraceRunOptions&) {
    return TraceRunResult{2, "tracing is not built yet"};
}
