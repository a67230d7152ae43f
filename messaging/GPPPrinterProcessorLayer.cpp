#include "GPPPrinterProcessorLayer.h"

#include "GBasicFrameworkCoreLayer.h"
#include "GMutex.h"
#include "GOCLOstrelCoreLayer.h"
#include "GPPIPCManager.h"
#include "GShutdownStep.h"
#include "GStringPoolSupport.h"
#include "GException.h"
#include "GMessagingTrace.h"

int32_t GPPPrinterProcessorLayer::sInitialized = 0;
int32_t GPPPrinterProcessorLayer::sLastError = 0;

namespace {

GMutex sLock;

const GStringPoolDataStruct sLayerTexts[] = {
    {30050004, "Launch"},
    {30050005, "Delete"},
    {30050006, "Make Drop"},
    {30050007, "Manual Reset"},
    {30050008, "Reset"},
};

// The layers below, in the order they are started.
enum Reached {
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
    return sInitialized;
}

bool GPPPrinterProcessorLayer::Initialize()
{
    GMutexLocker locker(sLock);
    if (sInitialized++ != 0)
        return true;
    sLastError = 0;
    int reached = cNothing;
    try {
        if (!GBasicFrameworkCoreLayer::Initialize()) {
            --sInitialized;
            return false;
        }
        reached = cFramework;
        if (!GOCLOstrelCoreLayer::Initialize()) {
            Teardown(reached);
            --sInitialized;
            return false;
        }
        reached = cOstrelCore;
        GPPIPCManager::Initialize();
        reached = cManager;
        GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", sLayerTexts,
            static_cast<int>(sizeof sLayerTexts / sizeof sLayerTexts[0]), false);
    } catch (const GException& e) {
        // Initialize answers with its result: a caller that only looks at
        // it must not meet an exception instead.
        sLastError = e.GetExceptionID();
        GMessagingTrace(GMESSAGING_HERE, "Messaging layer not started");
        Teardown(reached);
        --sInitialized;
        return false;
    } catch (...) {
        sLastError = 0;
        GMessagingTrace(GMESSAGING_HERE, "Messaging layer not started");
        Teardown(reached);
        --sInitialized;
        return false;
    }
    return true;
}

int32_t GPPPrinterProcessorLayer::GetLastError()
{
    GMutexLocker locker(sLock);
    return sLastError;
}

void GPPPrinterProcessorLayer::Finalize()
{
    GMutexLocker locker(sLock);
    if (sInitialized <= 0) {
        sInitialized = 0;
        return;
    }
    if (--sInitialized != 0)
        return;
    Teardown(cManager);
}
