// PMacPlatformEncodingFactory: the macOS source of the platform encodings,
// by CoreFoundation encoding number.
//
// Every encoding it makes stays cached until the factory dies, so the
// pointers it hands out stay valid that long. The system encoding is asked
// for at every GetPlatformEncoding call: when it has changed, the encoding
// for the new number is returned (the old one stays cached).
//
// Composition reaches the factory from whichever thread makes a string, so
// the cache and the holders change under the factory's mutex.
#pragma once

#include "GDict.h"
#include "GMutex.h"
#include "GPlatformEncoding.h"
#include "GPlatformEncodingFactory.h"
#include "GSharedObject.h"

class PMacPlatformEncodingFactory : public GPlatformEncodingFactory {
public:
    PMacPlatformEncodingFactory() = default;
    // Releases the system holder, then the Shift-JIS holder, then the cache.
    ~PMacPlatformEncodingFactory() override;

    GPlatformEncoding* GetPlatformEncoding() override;
    // Mac Japanese (Shift-JIS keeping ASCII bytes as ASCII).
    GPlatformEncoding* GetShiftJISEncoding() override;
    // DOS simplified Chinese (code page 936).
    GPlatformEncoding* GetPRCEncoding() override;

    // The cached encoding for the number, made and cached on first request.
    GPlatformEncoding* GetEncodingForCFStringEncoding(int encoding);
    // The system's current encoding number.
    static int GetCurrentCFStringEncoding();

private:
    GMutex fMutex;
    // Declared in the reverse order of their release.
    GDict<int, GSharedObject<GPlatformEncoding>> fCache;
    GSharedObject<GPlatformEncoding> fShiftJIS;
    int fLastSystemEncoding = -1;
    GSharedObject<GPlatformEncoding> fSystem;
};
