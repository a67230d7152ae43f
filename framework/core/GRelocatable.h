// Whether a type may be moved by a plain memory copy.
//
// The framework's containers move their elements with memcpy when storage
// grows or elements shift, never by copy construction. That is only sound for
// types that hold no pointer into themselves: plain data, pointers, and the
// framework's own value types, which declare it. libstdc++'s std::string
// (its short-string buffer points into the object), std::function and the
// standard containers are not, and storing them is a compile-time error.
//
// A class declares itself relocatable with a public member
//     using GRelocatableTag = void;
// or by specialising GIsRelocatable.
#pragma once

#include <type_traits>

namespace GRelocatableDetail {
template <class T, class = void>
struct HasTag : std::false_type {};
template <class T>
struct HasTag<T, std::void_t<typename T::GRelocatableTag>> : std::true_type {};
}  // namespace GRelocatableDetail

template <class T>
struct GIsRelocatable
    : std::integral_constant<bool, std::is_trivially_copyable<T>::value ||
                                       GRelocatableDetail::HasTag<T>::value> {};

template <class T>
inline constexpr bool GIsRelocatableV = GIsRelocatable<T>::value;
