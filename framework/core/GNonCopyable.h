// GNonCopyable: a base for objects that must not be copied or assigned.
#pragma once

class GNonCopyable {
protected:
    GNonCopyable() = default;
    ~GNonCopyable() = default;

public:
    GNonCopyable(const GNonCopyable&) = delete;
    GNonCopyable& operator=(const GNonCopyable&) = delete;
};
