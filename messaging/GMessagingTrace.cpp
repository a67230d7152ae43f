/*
 * Forwards the trace line to GTraceQuietly under the messaging area name.
 */
#include "GMessagingTrace.h"

#include "GShutdownStep.h"

void GMessagingTrace(const GCodeLocation& location, const char* text) noexcept
{
    GTraceQuietly("MessagingAS", location, text);
}
