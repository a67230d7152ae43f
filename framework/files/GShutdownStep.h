// GRunShutdownStep: one step of a layer's shut-down.
//
// A layer stops its parts one after the other, and a part that fails to stop
// must not keep the rest running: what a step throws is traced, as
// "<step>: <reason>", in the layer's category, and goes no further.
#pragma once

#include "GBuffer.h"
#include "GException.h"
#include "GTrace.h"

#include <exception>

namespace GShutdownStepDetail {

inline void TraceFailure(
    const char* category, const GCodeLocation& location, const char* step, const char* reason) noexcept
{
    GTrace* trace = GTrace::GetInstance();
    if (trace == nullptr)
        return;
    try {
        GBuffer text(step);
        text += ": ";
        text += reason != nullptr ? reason : "unknown failure";
        trace->Trace(GBuffer(category), location, text);
    } catch (...) {
    }
}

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
