/*
 * Starts and stops the messaging layer under one process-wide lock, with sCount keeping the count.
 * Initialize hands sCount a start-up lambda and Teardown; the lambda records in `reached` how far
 * it got, so that after a failure Teardown stops just that much again. Finalize hands sCount a
 * teardown of all three layers. sLastError keeps the exception id of a failed start-up.
 */
#include "GPPPrinterProcessorLayer.h"

#include "GBasicFrameworkCoreLayer.h"
#include "GException.h"
#include "GLayerStartCount.h"
#include "GMessagingTrace.h"
#include "GMutex.h"
#include "GOCLOstrelCoreLayer.h"
#include "GPPIPCManager.h"
#include "GShutdownStep.h"
#include "GStringPoolSupport.h"

int32_t GPPPrinterProcessorLayer::sLastError = 0;

namespace {

GMutex sLock;
GLayerStartCount sCount;

const GStringPoolDataStruct sLayerTexts[] = {
    {30050004, "Launch"},
    {30050005, "Delete"},
    {30050006, "Make Drop"},
    {30050007, "Manual Reset"},
    {30050008, "Reset"},
};

// The layers below, in the order they are started.
enum Reached {
    // Ordered as started, so Teardown's tests stop every layer up to the value reached.
    cNothing = 0,
    cFramework = 1,
    cOstrelCore = 2,
    cManager = 3,
};

// One step of the shut-down; nothing it throws goes further.
template <class Function> void Stop(const char* step, Function function) noexcept
{
    GRunShutdownStep("MessagingAS", GCodeLocation {__FILE__, "GPPPrinterProcessorLayer::Finalize", __LINE__},
        step, function);
}

// Stops, last first, what the start-up got to.
void Teardown(int reached)
{
    // Last started, first stopped: with reached at cOstrelCore only the Ostrelet core layer and
    // then the framework are stopped.
    if (reached >= cManager)
        Stop("message manager", [] { GPPIPCManager::Finalize(); });
    if (reached >= cOstrelCore)
        Stop("Ostrelet core layer", [] { GOCLOstrelCoreLayer::Finalize(); });
    if (reached >= cFramework)
        Stop("framework", [] { GBasicFrameworkCoreLayer::Finalize(); });
}

} // namespace

int32_t GPPPrinterProcessorLayer::GetInitializeCount()
{
    GMutexLocker locker(sLock);
    return sCount.GetCount();
}

bool GPPPrinterProcessorLayer::Initialize()
{
    GMutexLocker locker(sLock);
    // Cleared only while the count is zero; with the layer running it keeps what the last start-up
    // left.
    if (sCount.GetCount() == 0)
        sLastError = 0;
    return sCount.Start(
        [](int& reached) {
            // Initialize answers with its result: a caller that only looks
            // at it must not meet an exception instead.
            try {
                if (!GBasicFrameworkCoreLayer::Initialize())
                    return false;
                reached = cFramework;
                if (!GOCLOstrelCoreLayer::Initialize())
                    return false;
                reached = cOstrelCore;
                GPPIPCManager::Initialize();
                reached = cManager;
                // Runs after reached is cManager, so a throw here stops the manager along with the
                // layers below.
                GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", sLayerTexts,
                    static_cast<int>(sizeof sLayerTexts / sizeof sLayerTexts[0]), false);
                return true;
            } catch (const GException& e) {
                sLastError = e.GetExceptionID();
            } catch (...) {
            }
            // Inside the lambda __func__ would name "operator()".
            GMessagingTrace(GCodeLocation {__FILE__, "Initialize", __LINE__}, "Messaging layer not started");
            return false;
        },
        Teardown);
}

int32_t GPPPrinterProcessorLayer::GetLastError()
{
    GMutexLocker locker(sLock);
    return sLastError;
}

void GPPPrinterProcessorLayer::Finalize()
{
    GMutexLocker locker(sLock);
    // Teardown is given cManager because the start-up lambda only returns true once every layer
    // has started.
    sCount.Stop([] { Teardown(cManager); });
}
