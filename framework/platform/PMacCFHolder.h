// Releases a CoreFoundation object when the scope ends, also when an
// exception passes. Platform code only: it needs CoreFoundation.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

template <class Ref>
class PMacCFHolder {
public:
    explicit PMacCFHolder(Ref ref = nullptr) noexcept
        : fRef(ref)
    {
    }
    ~PMacCFHolder()
    {
        if (fRef != nullptr)
            CFRelease(fRef);
    }
    PMacCFHolder(const PMacCFHolder&) = delete;
    PMacCFHolder& operator=(const PMacCFHolder&) = delete;

    Ref Get() const { return fRef; }
    explicit operator bool() const { return fRef != nullptr; }

private:
    Ref fRef;
};
