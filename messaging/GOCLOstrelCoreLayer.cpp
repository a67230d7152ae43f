#include "GOCLOstrelCoreLayer.h"

#include "GBasicFrameworkCoreLayer.h"
#include "GIPCExceptionIDs.h"
#include "GLayerStartCount.h"
#include "GMutex.h"
#include "GOCLShMemID.h"
#include "GShutdownStep.h"
#include "GStringPoolSupport.h"
#include "GTrace.h"

namespace {

GMutex sLock;
GLayerStartCount sCount;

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

// The steps of the start-up, in order.
enum Reached {
    cNothing = 0,
    cFramework = 1,
    cIdentifiers = 2,
};

// Stops, last first, what the start-up got to.
void Teardown(int reached)
{
    if (reached >= cIdentifiers)
        Stop("shared-memory identifiers", [] { GShMemID::Finalize(); });
    if (reached >= cFramework)
        Stop("framework", [] { GBasicFrameworkCoreLayer::Finalize(); });
}

} // namespace

int32_t GOCLOstrelCoreLayer::GetInitializeCount()
{
    GMutexLocker locker(sLock);
    return sCount.GetCount();
}

bool GOCLOstrelCoreLayer::Initialize()
{
    GMutexLocker locker(sLock);
    return sCount.Start(
        [](int& reached) {
            if (!GBasicFrameworkCoreLayer::Initialize())
                return false;
            // Counted before the step: one that throws may have begun its work.
            reached = cIdentifiers;
            GShMemID::Initialize();
            GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", sLayerTexts,
                static_cast<int>(sizeof sLayerTexts / sizeof sLayerTexts[0]), false);
            GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", sFailureTexts,
                static_cast<int>(sizeof sFailureTexts / sizeof sFailureTexts[0]), false);
            return true;
        },
        Teardown);
}

void GOCLOstrelCoreLayer::Finalize()
{
    GMutexLocker locker(sLock);
    sCount.Stop([] { Teardown(cIdentifiers); });
}
