/*
 * Runs the platform start and stop through a shared start counter. Initialize hands the counter a
 * start step and an undo step, Finalize hands it a stop step, and both the undo and stop steps
 * call FinalizeSingletons. Any exception out of Start becomes a false answer.
 */
#include "PMacXBasicFrameworkCoreLayer.h"

#include "GBufferSupport.h"
#include "GLayerStartCount.h"
#include "GPlatformEncodingFactory.h"
#include "GProcessInfo.h"
#include "GSystemInfo.h"
#include "PMacPlatformEncodingFactory.h"
#include "PMacXProcessInfo.h"
#include "PMacXSystemInfo.h"

#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>

int32_t PMacXBasicFrameworkCoreLayer::sMaxFilesOpenForThisProcess = 0;
bool PMacXBasicFrameworkCoreLayer::sFailNextInitialize = false;

namespace {

GLayerStartCount sCount;

// The kernel's per-process maximum, 0 when unreadable.
rlim_t KernelOpenFileMaximum()
{
    std::ifstream in("/proc/sys/fs/nr_open");
    unsigned long long value = 0;
    if (!(in >> value))
        return 0;
    return static_cast<rlim_t>(value);
}

} // namespace

bool PMacXBasicFrameworkCoreLayer::Initialize()
{
    // Answers false rather than throwing: its caller goes on without it.
    try {
        return sCount.Start(
            [](int& reached) {
                // Set before anything that can throw, so a failure at any later step reports the
                // singletons as installed.
                reached = 1;
                InitializeSingletons();
                if (sFailNextInitialize) {
                    // Cleared before the throw, so only one start is refused.
                    sFailNextInitialize = false;
                    throw std::runtime_error("core layer start refused for a test");
                }
                GBufferSupport::SetLineEnding(true, false);
                SetMaxOpenFilesForOurProcess();
            },
            [](int) {
                // A failure while undoing is swallowed, so the undo step itself never throws.
                try {
                    FinalizeSingletons();
                } catch (...) {
                }
            });
    } catch (...) {
        return false;
    }
}

void PMacXBasicFrameworkCoreLayer::Finalize()
{
    sCount.Stop([] { FinalizeSingletons(); });
}

int32_t PMacXBasicFrameworkCoreLayer::GetInitializeCount()
{
    return sCount.GetCount();
}

void PMacXBasicFrameworkCoreLayer::InitializeSingletons()
{
    GPlatformEncodingFactory::SetInstance(new PMacPlatformEncodingFactory);
    GProcessInfo::SetInstance(new PMacXProcessInfo);
    GSystemInfo::SetInstance(new PMacXSystemInfo);
}

void PMacXBasicFrameworkCoreLayer::FinalizeSingletons()
{
    GSystemInfo::SetInstance(nullptr);
    GPlatformEncodingFactory::SetInstance(nullptr);
    GProcessInfo::SetInstance(nullptr);
}

void PMacXBasicFrameworkCoreLayer::SetMaxOpenFilesForOurProcess()
{
    // Reset first, so an early return leaves 0 rather than an older figure.
    sMaxFilesOpenForThisProcess = 0;
    struct rlimit limits;
    if (::getrlimit(RLIMIT_NOFILE, &limits) != 0)
        return;
    // An unprivileged process cannot go above its hard limit, which is often
    // below the kernel's maximum: asking for more would raise nothing.
    rlim_t maximum = KernelOpenFileMaximum();
    // E.g. a kernel maximum of 1048576 with a hard limit of 4096 gives 4096. With an unlimited
    // hard limit, 1048576 stays. An unreadable kernel figure falls back to the hard limit.
    if (maximum == 0 || (limits.rlim_max != RLIM_INFINITY && limits.rlim_max < maximum))
        maximum = limits.rlim_max;
    // If the result is unlimited, zero or above the int32 range, the limit is left as it is.
    if (maximum == RLIM_INFINITY || maximum == 0 || maximum > static_cast<rlim_t>(INT32_MAX))
        return;
    limits.rlim_cur = maximum;
    if (::setrlimit(RLIMIT_NOFILE, &limits) != 0)
        return;
    sMaxFilesOpenForThisProcess = static_cast<int32_t>(maximum);
}
