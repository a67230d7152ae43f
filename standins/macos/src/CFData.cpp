/*
 * Immutable byte buffers that copy the bytes they are made from and compare equal when their bytes
 * are equal.
 */
#include "CFRuntime.h"

#include <CoreFoundation/CFData.h>

#include <cstring>
#include <vector>

struct __CFData final : __CFObject {
    static CFTypeID TypeID()
    {
        static const CFTypeID sTypeID = NewTypeID();
        return sTypeID;
    }

    CFTypeID GetTypeID() const override { return TypeID(); }

    bool Equals(const __CFObject& other) const override
    {
        return static_cast<const __CFData&>(other).fBytes == fBytes;
    }

    std::vector<UInt8> fBytes;
};

CFTypeID CFDataGetTypeID(void)
{
    return __CFData::TypeID();
}

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length)
{
    // A null `bytes` is accepted only for an empty buffer.
    if (length < 0 || (length > 0 && !bytes))
        return nullptr;
    auto* data = new __CFData;
    data->fBytes.assign(bytes, bytes + length);
    return data;
}

CFIndex CFDataGetLength(CFDataRef theData)
{
    return theData ? static_cast<CFIndex>(theData->fBytes.size()) : 0;
}

const UInt8* CFDataGetBytePtr(CFDataRef theData)
{
    static const UInt8 sNoBytes = 0;
    // Empty data still gives a non-null pointer, to a static byte; only a null object gives null.
    if (!theData || theData->fBytes.empty())
        return theData ? &sNoBytes : nullptr;
    return theData->fBytes.data();
}

void CFDataGetBytes(CFDataRef theData, CFRange range, UInt8* buffer)
{
    if (!theData || !buffer || range.location < 0 || range.length <= 0)
        return;
    const CFIndex size = static_cast<CFIndex>(theData->fBytes.size());
    // A start at or past the end copies nothing, and a range that runs past the end is cut short.
    // Example: with 10 bytes, location 8 and length 5 copy 2 bytes.
    if (range.location >= size)
        return;
    const CFIndex count = range.length < size - range.location ? range.length : size - range.location;
    std::memcpy(buffer, theData->fBytes.data() + range.location, static_cast<size_t>(count));
}
