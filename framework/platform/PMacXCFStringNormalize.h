// PMacXCFStringNormalize: publishes CoreFoundation's normalisation function to
// the macOS platform encodings.
//
// Every platform encoding calls Initialize when it is made and Finalize when
// it dies. The calls are counted, so the function stays available as long as
// any platform encoding exists, not only until the first one dies.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <atomic>

class PMacXCFStringNormalize {
public:
    using NormalizeFunction = void (*)(CFMutableStringRef, CFStringNormalizationForm);

    // Makes the function available (again); counts the call.
    static void Initialize();
    // Counts down; the last one withdraws the function. An unmatched call
    // does nothing. Never throws.
    static void Finalize();

    // CFStringNormalize, or null while no platform encoding exists. Read
    // from whichever thread composes a text.
    static std::atomic<NormalizeFunction> cf_CFStringNormalize;

private:
    static int sUsers;
};
