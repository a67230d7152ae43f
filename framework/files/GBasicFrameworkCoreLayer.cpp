#include "GBasicFrameworkCoreLayer.h"

#include "GASCIIEncoding.h"
#include "GAllocator.h"
#include "GAllocatorIdler.h"
#include "GDateTime.h"
#include "GDefaultProgressCenter.h"
#include "GException.h"
#include "GFileSystem.h"
#include "GFileType.h"
#include "GIdleTimeManager.h"
#include "GLanguageInfoCache.h"
#include "GLayerStartCount.h"
#include "GMacExpertEncoding.h"
#include "GMacRomanEncoding.h"
#include "GMutex.h"
#include "GOutStream.h"
#include "GPDFDocEncoding.h"
#include "GPreferences.h"
#include "GProgressCenter.h"
#include "GShutdownStep.h"
#include "GSignal.h"
#include "GStandardEncoding.h"
#include "GStringPool.h"
#include "GStringPoolSupport.h"
#include "GTrace.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"
#include "GUnitSupport.h"
#include "GUserMessageHandler.h"
#include "GWinAnsiEncoding.h"
#include "PMacXBasicFrameworkCoreLayer.h"
#include "PSystem.h"

namespace {

GMutex sLock;
GLayerStartCount sCount;

const GStringPoolDataStruct sLayerTexts[] = {
    {921032, "English"},
    {921033, "English"},
};

GBasicFrameworkCoreLayer::StepProbe sStepProbe = nullptr;

void Probe(int step, bool done)
{
    if (sStepProbe != nullptr)
        sStepProbe(step, done);
}

// The encoding singletons are shared: strings hold them too. The layer holds
// one reference to each one it installs and drops it when it uninstalls it,
// so an encoding goes with the last string that used it.
template <class Encoding>
void Install()
{
    Encoding* encoding = new Encoding;
    encoding->Acquire();
    Encoding::SetInstance(encoding);
}

template <class Encoding>
void Uninstall()
{
    Encoding* encoding = Encoding::GetInstance();
    Encoding::SetInstance(nullptr);
    if (encoding)
        encoding->Release();
}

// One step of the shut-down; nothing it throws goes further.
template <class Function> void Stop(const char* step, Function function) noexcept
{
    GRunShutdownStep("CoreLayerAS", GCodeLocation {__FILE__, "GBasicFrameworkCoreLayer::Finalize", __LINE__},
        step, function);
}

} // namespace

int32_t GBasicFrameworkCoreLayer::GetInitializeCount()
{
    GMutexLocker locker(sLock);
    return sCount.GetCount();
}

bool GBasicFrameworkCoreLayer::Initialize()
{
    GMutexLocker locker(sLock);
    // `step`: the step under way; the probe may fail it before or after its
    // work. A step that throws may have started part of its work: it is
    // stopped too.
    return sCount.Start(
        [](int& step) {
            auto run = [&step](int next, auto work) {
                step = next;
                Probe(step, false);
                work();
                Probe(step, true);
            };
            bool ready = false;
            run(cSystemStep, [&ready] { ready = PSystem::Initialize(); });
            if (!ready) {
                step = 0; // nothing to stop
                return false;
            }
            run(cPlatformLayerStep, [&ready] { ready = PMacXBasicFrameworkCoreLayer::Initialize(); });
            if (!ready) {
                step = cSystemStep;
                return false;
            }
            run(cUnicodeStep, [] { GUnicodeEncoding::Initialize(); });
            run(cSignalStep, [] { GSignalBase::Initialize(); });
            run(cStringPoolSupportStep, [] { GStringPoolSupport::Initialize(); });
            run(cSingletonsStep, [] { InitializeSingletons(); });
            run(cStringsStep, [] { InitializeStrings(); });
            run(cPreferencesStep, [] { GPreferences::Initialize(); });
            run(cFileTypeStep, [] { GFileType::Initialize(); });
            run(cIdleTimeStep, [] { GIdleTimeManager::Initialize(); });
            run(cUserMessageStep, [] { GUserMessageHandler::Initialize(); });
            return true;
        },
        Teardown);
}

void GBasicFrameworkCoreLayer::SetStepProbeForTest(StepProbe probe)
{
    GMutexLocker locker(sLock);
    sStepProbe = probe;
}

void GBasicFrameworkCoreLayer::Finalize()
{
    GMutexLocker locker(sLock);
    sCount.Stop([] { Teardown(cUserMessageStep); });
    Stop("allocator", [] { GAllocator::GetInstance()->ReleaseFreeLists(-1); });
}

void GBasicFrameworkCoreLayer::InitializeSingletons()
{
    GAllocatorIdler::SetInstance(new GAllocatorIdler);
    Install<GASCIIEncoding>();
    Install<GMacRomanEncoding>();
    Install<GPDFDocEncoding>();
    Install<GUnicodeEncoding>();
    Install<GMacExpertEncoding>();
    Install<GStandardEncoding>();
    Install<GUTF8Encoding>();
    Install<GWinAnsiEncoding>();
    // The center handed back is deleted at once.
    GProgressCenter::SetInstance(new GDefaultProgressCenter);
    GTrace::SetInstance(new GTrace);
}

void GBasicFrameworkCoreLayer::InitializeStrings()
{
    GStringPool::Initialize();
    GLanguageInfoCache::SetInstance(new GLanguageInfoCache);
    GDateTime::Initialize();
    GUnitSupport::Initialize();
    GException::Initialize();
    GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", sLayerTexts,
        static_cast<int>(sizeof sLayerTexts / sizeof sLayerTexts[0]), false);
}

void GBasicFrameworkCoreLayer::FinalizeSingletons()
{
    GTrace::SetInstance(nullptr);
    GProgressCenter::SetInstance(nullptr);
    GUnicodeEncoding::Finalize();
    Uninstall<GWinAnsiEncoding>();
    Uninstall<GUTF8Encoding>();
    Uninstall<GUnicodeEncoding>();
    Uninstall<GStandardEncoding>();
    Uninstall<GPDFDocEncoding>();
    Uninstall<GMacRomanEncoding>();
    Uninstall<GMacExpertEncoding>();
    Uninstall<GASCIIEncoding>();
}

void GBasicFrameworkCoreLayer::FinalizeStrings()
{
    GLanguageInfoCache::SetInstance(nullptr);
    GStringPool::Finalize();
}

// Stops, in the shut-down order, what the start-up steps up to `reached`
// started. The order is not the reverse of the start-up: the user-message
// handler and the preferences go first (the preferences write their changed
// modules), the string pool after the signals and the language cache.
void GBasicFrameworkCoreLayer::Teardown(int reached)
{
    if (reached >= cUserMessageStep)
        Stop("user messages", [] { GUserMessageHandler::Finalize(); });
    if (reached >= cPreferencesStep)
        Stop("preferences", [] { GPreferences::Finalize(); });
    if (reached >= cIdleTimeStep)
        Stop("idle time", [] { GIdleTimeManager::Finalize(); });
    if (reached >= cFileTypeStep)
        Stop("file types", [] { GFileType::Finalize(); });
    if (reached >= cUnicodeStep)
        Stop("special paths", [] { GFileSystem::RemoveAllSpecialPaths(); });
    if (reached >= cSingletonsStep)
        Stop("allocator idler", [] { GAllocatorIdler::SetInstance(nullptr); });
    if (reached >= cStringPoolSupportStep)
        Stop("string pool support", [] { GStringPoolSupport::Finalize(); });
    if (reached >= cSignalStep)
        Stop("signals", [] { GSignalBase::Finalize(); });
    if (reached >= cStringsStep) {
        Stop("language cache", [] { GLanguageInfoCache::SetInstance(nullptr); });
        Stop("string pool", [] { GStringPool::Finalize(); });
    }
    if (reached >= cSingletonsStep)
        Stop("singletons", [] { FinalizeSingletons(); });
    else if (reached >= cUnicodeStep)
        Stop("unicode", [] { GUnicodeEncoding::Finalize(); });
    if (reached >= cPlatformLayerStep)
        Stop("platform layer", [] { PMacXBasicFrameworkCoreLayer::Finalize(); });
    if (reached >= cSystemStep)
        Stop("system", [] { PSystem::Finalize(); });
}
