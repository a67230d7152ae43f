// GMessagingTrace: the one trace line of the messaging layer, written under
// the area "MessagingAS" when a trace is installed. Never throws: a failure
// to trace must not turn into a failure of what is traced.
#pragma once

#include "GTrace.h"

void GMessagingTrace(const GCodeLocation& location, const char* text) noexcept;

// The location of the line that traces.
#define GMESSAGING_HERE (GCodeLocation {__FILE__, __func__, __LINE__})
