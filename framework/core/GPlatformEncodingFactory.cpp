#include "GPlatformEncodingFactory.h"

#include <atomic>

namespace {

// Composition reads the registry from whichever thread makes a string.
std::atomic<GPlatformEncodingFactory*> sFactory{nullptr};

}  // namespace

GPlatformEncodingFactory::~GPlatformEncodingFactory() = default;

GPlatformEncodingFactory* GPlatformEncodingFactory::GetInstance()
{
    return sFactory.load(std::memory_order_acquire);
}

void GPlatformEncodingFactory::SetInstance(GPlatformEncodingFactory* factory)
{
    // The new factory is in place before the old one goes, so that nothing
    // its destructor sets off finds a factory half destroyed.
    GPlatformEncodingFactory* old = sFactory.exchange(factory, std::memory_order_acq_rel);
    if (old != factory)
        delete old;
}
