/*
 * Provides the two process-wide CFBoolean objects, built at constant initialization and marked
 * immortal so that retain and release leave them alone. kCFBooleanTrue and kCFBooleanFalse point
 * at them.
 */
#include "CFRuntime.h"

#include <CoreFoundation/CFNumber.h>

struct __CFBoolean final : __CFObject {
    // constexpr, so that the two objects are made before any code runs.
    constexpr explicit __CFBoolean(bool value)
        : fValue(value)
    {
        fImmortal = true;
    }

    static CFTypeID TypeID()
    {
        // The id is taken on the first call and kept; the function-local static makes that first
        // call thread-safe.
        static const CFTypeID sTypeID = NewTypeID();
        return sTypeID;
    }

    CFTypeID GetTypeID() const override { return TypeID(); }

    const bool fValue;
};

namespace {

__CFBoolean sTrue(true);
__CFBoolean sFalse(false);

} // namespace

const CFBooleanRef kCFBooleanTrue = &sTrue;
const CFBooleanRef kCFBooleanFalse = &sFalse;

CFTypeID CFBooleanGetTypeID(void)
{
    return __CFBoolean::TypeID();
}

Boolean CFBooleanGetValue(CFBooleanRef boolean)
{
    // A null reference reads as false.
    return boolean && boolean->fValue;
}
