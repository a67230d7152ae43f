#include "GOCLOstrelCoreLayer.h"

#include "GBasicFrameworkCoreLayer.h"
#include "GIPCExceptionIDs.h"
#include "GMutex.h"
#include "GOCLShMemID.h"
#include "GShutdownStep.h"
#include "GStringPoolSupport.h"
#include "GTrace.h"

int32_t GOCLOstrelCoreLayer::sInitialized = 0;

namespace {

GMutex sLock;

const GStringPoolDataStruct sLayerTexts[] = {
    {30050000, "Could not create the semaphore (common resources lock)"},
    {30050001, "Could not lock the semaphore"},
    {30050002, "Could not unlock the semaphore"},
    {30050003, "Named semaphore already exist but could not unlink"},
};

// The texts of the failures the messaging layer adds to the framework's.
const GStringPoolDataStruct sFailureTexts[] = {
    {GIPCExceptionIDs::cAnotherUsersObject, "The shared object belongs to another user"},
    {GIPCExceptionIDs::cNotRegistered, "The process could not be registered for messages"},
};

// One step of the shut-down; nothing it throws goes further.
template <class Function> void Stop(const char* step, Function function) noexcept
{
    GRunShutdownStep(
        "MessagingAS", GCodeLocation {__FILE__, "GOCLOstrelCoreLayer::Finalize", __LINE__}, step, function);
}

} // namespace

int32_t GOCLOstrelCoreLayer::GetInitializeCount()
{
    GMutexLocker locker(sLock);
    return sInitialized;
}

bool GOCLOstrelCoreLayer::Initialize()
{
    GMutexLocker locker(sLock);
    if (sInitialized++ != 0)
        return true;
    bool frameworkUp = false;
    try {
        frameworkUp = GBasicFrameworkCoreLayer::Initialize();
        if (!frameworkUp) {
            --sInitialized;
            return false;
        }
        GShMemID::Initialize();
        GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", sLayerTexts,
            static_cast<int>(sizeof sLayerTexts / sizeof sLayerTexts[0]), false);
        GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", sFailureTexts,
            static_cast<int>(sizeof sFailureTexts / sizeof sFailureTexts[0]), false);
    } catch (...) {
        Stop("shared-memory identifiers", [] { GShMemID::Finalize(); });
        if (frameworkUp)
            Stop("framework", [] { GBasicFrameworkCoreLayer::Finalize(); });
        --sInitialized;
        throw;
    }
    return true;
}

void GOCLOstrelCoreLayer::Finalize()
{
    GMutexLocker locker(sLock);
    if (sInitialized <= 0) {
        sInitialized = 0;
        return;
    }
    if (--sInitialized != 0)
        return;
    Stop("shared-memory identifiers", [] { GShMemID::Finalize(); });
    Stop("framework", [] { GBasicFrameworkCoreLayer::Finalize(); });
}
