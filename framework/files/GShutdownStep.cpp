/*
 * Implements the quiet tracing helpers. Each GTraceQuietly overload looks up the trace instance,
 * passes the text to it under the category, and swallows anything that throws. TraceFailure builds
 * the "<step>: <reason>" line and sends it through the GBuffer overload.
 */
#include "GShutdownStep.h"

#include "GBuffer.h"
#include "GString.h"
#include "GUTF8Encoding.h"

void GTraceQuietly(const char* category, const GCodeLocation& location, const char* text) noexcept
{
    try {
        if (GTrace* trace = GTrace::GetInstance())
            trace->Trace(GBuffer(category), location, text);
    } catch (...) {
    }
}

void GTraceQuietly(const char* category, const GCodeLocation& location, const GBuffer& text) noexcept
{
    try {
        if (GTrace* trace = GTrace::GetInstance())
            trace->Trace(GBuffer(category), location, text);
    } catch (...) {
    }
}

void GTraceQuietly(const char* category, const GCodeLocation& location, const GString& text) noexcept
{
    try {
        if (GTrace* trace = GTrace::GetInstance())
            trace->Trace(GBuffer(category), location, text.GetBuffer(GUTF8Encoding::GetInstance()));
    } catch (...) {
    }
}

void GShutdownStepDetail::TraceFailure(
    const char* category, const GCodeLocation& location, const char* step, const char* reason) noexcept
{
    // Checked first, so no text is built when nobody traces.
    if (GTrace::GetInstance() == nullptr)
        return;
    try {
        GBuffer text(step);
        text += ": ";
        // A null reason gives "<step>: unknown failure".
        text += reason != nullptr ? reason : "unknown failure";
        GTraceQuietly(category, location, text);
    } catch (...) {
    }
}
