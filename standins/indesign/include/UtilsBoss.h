// The host's utilities: one object whose interfaces are the utility sets
// (layout, shortcut text, modal-dialog state, documents, books, ...).
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"

class UtilsBoss {
public:
    // The utility interface with a reference added; nil when the host lacks
    // it.
    static IPMUnknown* QueryUtils(PMIID interfaceID);

    template <class T>
    static T* Query()
    {
        return static_cast<T*>(QueryUtils(T::kDefaultIID));
    }
};

#pragma GCC visibility pop
