// Making host objects.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"

// A new object of the class, asked for one of its interfaces, with a
// reference added; nil when the host cannot make it or it lacks the
// interface.
IPMUnknown* CreateObject(ClassID objectClass, PMIID interfaceID);

template <class T>
T* CreateObject2(ClassID objectClass, PMIID interfaceID = T::kDefaultIID)
{
    return static_cast<T*>(CreateObject(objectClass, interfaceID));
}

#pragma GCC visibility pop
