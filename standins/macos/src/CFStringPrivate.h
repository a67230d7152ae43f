// What the string and locale sources of the CoreFoundation stand-in share.
#pragma once

#include "CFRuntime.h"

#include <CoreFoundation/CFLocale.h>
#include <CoreFoundation/CFString.h>

#include <unicode/char16ptr.h>
#include <unicode/utypes.h>

#include <cstdlib>
#include <string>
#include <vector>

struct __CFString final : __CFObject {
    static CFTypeID TypeID();

    CFTypeID GetTypeID() const override { return TypeID(); }
    bool Equals(const __CFObject& other) const override;

    ~__CFString() override
    {
        if (fFreeChars)
            std::free(const_cast<UniChar*>(fChars));
    }

    // Points the string at its own storage again after that changed.
    void Adopt(std::vector<UniChar>&& units)
    {
        fStorage = std::move(units);
        fChars = fStorage.data();
        fLength = static_cast<CFIndex>(fStorage.size());
    }

    // Never null, also for an empty string.
    const UniChar* Units() const
    {
        static const UniChar sEmpty = 0;
        return fChars ? fChars : &sEmpty;
    }

    std::vector<UniChar> fStorage;
    // Into fStorage, or the caller's units for a string made without copying.
    const UniChar* fChars = nullptr;
    CFIndex fLength = 0;
    bool fMutable = false;
    // The units came from the caller with an allocator that frees them.
    bool fFreeChars = false;
};

struct __CFLocale final : __CFObject {
    static CFTypeID TypeID();

    explicit __CFLocale(std::string identifier);
    ~__CFLocale() override;
    CFTypeID GetTypeID() const override { return TypeID(); }

    std::string fIdentifier;
    CFStringRef fIdentifierString;
};

// A new immutable (or mutable) string that owns `units`.
__CFString* CFStringCreateOwning(std::vector<UniChar>&& units, bool isMutable);

// The string's text as UTF-8; empty for null.
std::string CFStringToUTF8(CFStringRef string);

// ICU reads and writes UniChar buffers as UChar: the same 16-bit units under
// another type, so the compiler must not assume they do not alias.
inline const UChar* AsUChars(const UniChar* p)
{
#ifdef U_ALIASING_BARRIER
    U_ALIASING_BARRIER(p);
#endif
    return reinterpret_cast<const UChar*>(p);
}

inline UChar* AsUChars(UniChar* p)
{
#ifdef U_ALIASING_BARRIER
    U_ALIASING_BARRIER(p);
#endif
    return reinterpret_cast<UChar*>(p);
}
