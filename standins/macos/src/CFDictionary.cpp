/*
 * A mutable dictionary kept as a vector of retained key and value pairs. Every lookup scans the
 * vector in order with CFEqual, so keys match by value, not by address, and each lookup costs a
 * pass over all entries.
 */
#include "CFRuntime.h"

#include <CoreFoundation/CFDictionary.h>

#include <utility>
#include <vector>

struct __CFDictionary final : __CFObject {
    static CFTypeID TypeID()
    {
        static const CFTypeID sTypeID = NewTypeID();
        return sTypeID;
    }

    ~__CFDictionary() override
    {
        for (auto& entry : fEntries) {
            CFRelease(entry.first);
            CFRelease(entry.second);
        }
    }

    CFTypeID GetTypeID() const override { return TypeID(); }

    bool Equals(const __CFObject& other) const override
    {
        const auto& dict = static_cast<const __CFDictionary&>(other);
        if (dict.fEntries.size() != fEntries.size())
            return false;
        // SetValue keeps keys unique, so when the counts are equal, a match for every key here
        // means both hold the same pairs.
        for (auto& entry : fEntries) {
            const auto* found = dict.Find(entry.first);
            if (!found || !CFEqual(found->second, entry.second))
                return false;
        }
        return true;
    }

    const std::pair<const void*, const void*>* Find(const void* key) const
    {
        for (auto& entry : fEntries) {
            if (CFEqual(entry.first, key))
                return &entry;
        }
        return nullptr;
    }

    std::vector<std::pair<const void*, const void*>> fEntries;
};

// None of these callbacks is consulted; keys and values are always retained and never copied.
const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks
    = {0, nullptr, nullptr, nullptr, nullptr, nullptr};
const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks
    = {0, nullptr, nullptr, nullptr, nullptr, nullptr};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {0, nullptr, nullptr, nullptr, nullptr};

CFTypeID CFDictionaryGetTypeID(void)
{
    return __CFDictionary::TypeID();
}

CFMutableDictionaryRef CFDictionaryCreateMutable(
    CFAllocatorRef, CFIndex, const CFDictionaryKeyCallBacks*, const CFDictionaryValueCallBacks*)
{
    // The capacity is ignored; entries grow as needed.
    return new __CFDictionary;
}

CFIndex CFDictionaryGetCount(CFDictionaryRef theDict)
{
    return theDict ? static_cast<CFIndex>(theDict->fEntries.size()) : 0;
}

const void* CFDictionaryGetValue(CFDictionaryRef theDict, const void* key)
{
    if (!theDict || !key)
        return nullptr;
    const auto* found = theDict->Find(key);
    // The value is returned without a retain.
    return found ? found->second : nullptr;
}

void CFDictionarySetValue(CFMutableDictionaryRef theDict, const void* key, const void* value)
{
    // A null key or value changes nothing.
    if (!theDict || !key || !value)
        return;
    // Retained before any release, so setting the value a key already holds does not free it in
    // between.
    CFRetain(value);
    for (auto& entry : theDict->fEntries) {
        // A matching key keeps its first key object; only the value is replaced.
        if (CFEqual(entry.first, key)) {
            CFRelease(entry.second);
            entry.second = value;
            return;
        }
    }
    theDict->fEntries.emplace_back(CFRetain(key), value);
}
