// GRunShutdownStep: one step of a layer's shut-down.
//
// A layer stops its parts one after the other, and a part that fails to stop
// must not keep the rest running: what a step throws is traced, as
// "<step>: <reason>", in the layer's category, and goes no further.
//
// GTraceQuietly: one trace line, for code that reports a problem where no
// exception may pass (a shut-down, a destructor, a failure already being
// handled): nothing happens without a trace, and a failure of the tracing
// itself goes no further.
#pragma once

#include "GBuffer.h"
#include "GException.h"
#include "GTrace.h"

#include <exception>

class GString;

void GTraceQuietly(const char* category, const GCodeLocation& location, const char* text) noexcept;
void GTraceQuietly(const char* category, const GCodeLocation& location, const GBuffer& text) noexcept;
// The text is written in UTF-8.
void GTraceQuietly(const char* category, const GCodeLocation& location, const GString& text) noexcept;

namespace GShutdownStepDetail {

// "<step>: <reason>"; a null reason is an unknown failure.
void TraceFailure(
    const char* category, const GCodeLocation& location, const char* step, const char* reason) noexcept;

} // namespace GShutdownStepDetail

template <class Function>
void GRunShutdownStep(
    const char* category, const GCodeLocation& location, const char* step, Function function) noexcept
{
    try {
        function();
    } catch (const std::exception& e) {
        GShutdownStepDetail::TraceFailure(category, location, step, e.what());
    } catch (const GException&) {
        GShutdownStepDetail::TraceFailure(category, location, step, "framework exception");
    } catch (...) {
        GShutdownStepDetail::TraceFailure(category, location, step, nullptr);
    }
}
