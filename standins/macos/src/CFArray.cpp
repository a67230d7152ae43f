/*
 * An immutable array of retained values on the shared object runtime. Creation retains each value,
 * destruction releases each one, and equality compares the values pairwise with CFEqual.
 */
#include "CFRuntime.h"

#include <CoreFoundation/CFArray.h>

#include <cstddef>
#include <vector>

struct __CFArray final : __CFObject {
    static CFTypeID TypeID()
    {
        static const CFTypeID sTypeID = NewTypeID();
        return sTypeID;
    }

    ~__CFArray() override
    {
        for (const void* value : fValues)
            CFRelease(value);
    }

    CFTypeID GetTypeID() const override { return TypeID(); }

    bool Equals(const __CFObject& other) const override
    {
        // The cast holds because CFEqual calls Equals only when both type IDs match.
        const auto& array = static_cast<const __CFArray&>(other);
        if (array.fValues.size() != fValues.size())
            return false;
        for (std::size_t i = 0; i < fValues.size(); ++i) {
            if (!CFEqual(fValues[i], array.fValues[i]))
                return false;
        }
        return true;
    }

    std::vector<const void*> fValues;
};

// The callbacks are never consulted: values are always retained with CFRetain and released with
// CFRelease.
const CFArrayCallBacks kCFTypeArrayCallBacks = {0, nullptr, nullptr, nullptr, nullptr};

CFTypeID CFArrayGetTypeID(void)
{
    return __CFArray::TypeID();
}

CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex numValues, const CFArrayCallBacks*)
{
    // A null `values` is accepted only when there are no values; a negative count gives null.
    if (numValues < 0 || (numValues > 0 && !values))
        return nullptr;
    auto* array = new __CFArray;
    array->fValues.reserve(static_cast<std::size_t>(numValues));
    for (CFIndex i = 0; i < numValues; ++i)
        array->fValues.push_back(CFRetain(values[i]));
    return array;
}

CFIndex CFArrayGetCount(CFArrayRef theArray)
{
    return theArray ? static_cast<CFIndex>(theArray->fValues.size()) : 0;
}

const void* CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx)
{
    // An index out of range or a null array gives null; the value is returned without a retain.
    if (!theArray || idx < 0 || idx >= static_cast<CFIndex>(theArray->fValues.size()))
        return nullptr;
    return theArray->fValues[static_cast<std::size_t>(idx)];
}
