#include "PMacXCFStringNormalize.h"

#include "GMutex.h"

std::atomic<PMacXCFStringNormalize::NormalizeFunction> PMacXCFStringNormalize::cf_CFStringNormalize{nullptr};
int PMacXCFStringNormalize::sUsers = 0;

namespace {

// Made on first use: encodings may be made while statics are initialised.
GMutex& UsersMutex()
{
    static GMutex sMutex;
    return sMutex;
}

}  // namespace

void PMacXCFStringNormalize::Initialize()
{
    GMutexLocker lock(UsersMutex());
    ++sUsers;
    cf_CFStringNormalize.store(&CFStringNormalize, std::memory_order_release);
}

void PMacXCFStringNormalize::Finalize()
{
    // Called from destructors: a lock failure must not escape.
    try {
        GMutexLocker lock(UsersMutex());
        if (sUsers <= 0)
            return;
        if (--sUsers == 0)
            cf_CFStringNormalize.store(nullptr, std::memory_order_release);
    } catch (...) {
    }
}
