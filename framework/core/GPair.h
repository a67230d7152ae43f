// GPair<A,B>: two public members, first and second.
//
// A pair is relocatable exactly when both of its members are, so that tables
// and dictionaries of pairs move them by memory copy.
#pragma once

#include "GRelocatable.h"

#include <type_traits>

template <class A, class B>
class GPair {
public:
    GPair() : first(), second() {}
    GPair(const A& a, const B& b) : first(a), second(b) {}
    GPair(const GPair&) = default;

    GPair& operator=(const GPair& other)
    {
        if (this != &other) {
            first = other.first;
            second = other.second;
        }
        return *this;
    }

    // Members are destroyed second first, then first (reverse declaration order).
    ~GPair() = default;

    bool operator==(const GPair& other) const { return first == other.first && second == other.second; }
    bool operator!=(const GPair& other) const { return !(*this == other); }

    A first;
    B second;
};

template <class A, class B>
struct GIsRelocatable<GPair<A, B>>
    : std::integral_constant<bool, GIsRelocatable<A>::value && GIsRelocatable<B>::value> {};
