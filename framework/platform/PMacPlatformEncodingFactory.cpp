/*
 * Hands out platform encodings by CoreFoundation encoding number, making each on first request and
 * keeping it in a cache keyed by that number, all under one mutex. The system and Shift-JIS
 * getters also keep their answer in a holder of their own. The system holder is refreshed whenever
 * the number the system reports differs from the last one seen.
 */
#include "PMacPlatformEncodingFactory.h"

#include "PMacPlatformEncoding.h"

#include <CoreFoundation/CoreFoundation.h>

PMacPlatformEncodingFactory::~PMacPlatformEncodingFactory() = default;

GPlatformEncoding* PMacPlatformEncodingFactory::GetPlatformEncoding()
{
    GMutexLocker lock(fMutex);
    const int current = GetCurrentCFStringEncoding();
    // fLastSystemEncoding starts at -1, so the first call always fills fSystem.
    if (current != fLastSystemEncoding || fSystem.IsNull()) {
        fSystem = GetEncodingForCFStringEncoding(current);
        fLastSystemEncoding = current;
    }
    return fSystem.Get();
}

GPlatformEncoding* PMacPlatformEncodingFactory::GetShiftJISEncoding()
{
    GMutexLocker lock(fMutex);
    if (fShiftJIS.IsNull())
        fShiftJIS = GetEncodingForCFStringEncoding(kCFStringEncodingMacJapanese);
    return fShiftJIS.Get();
}

GPlatformEncoding* PMacPlatformEncodingFactory::GetPRCEncoding()
{
    return GetEncodingForCFStringEncoding(kCFStringEncodingDOSChineseSimplif);
}

GPlatformEncoding* PMacPlatformEncodingFactory::GetEncodingForCFStringEncoding(int encoding)
{
    GMutexLocker lock(fMutex);
    if (const GSharedObject<GPlatformEncoding>* cached = fCache.GetPtr(encoding))
        return cached->Get();
    // Held from the start, so that a failing Put does not leak it.
    GSharedObject<GPlatformEncoding> made(new PMacPlatformEncoding(encoding));
    fCache.Put(encoding, made);
    return made.Get();
}

int PMacPlatformEncodingFactory::GetCurrentCFStringEncoding()
{
    return static_cast<int>(CFStringGetSystemEncoding());
}
