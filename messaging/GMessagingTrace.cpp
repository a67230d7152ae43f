#include "GMessagingTrace.h"

#include "GBuffer.h"

void GMessagingTrace(const GCodeLocation& location, const char* text) noexcept
{
    try {
        if (GTrace* trace = GTrace::GetInstance())
            trace->Trace(GBuffer("MessagingAS"), location, text);
    } catch (...) {
    }
}
