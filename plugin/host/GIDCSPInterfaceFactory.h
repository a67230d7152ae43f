// The three functions of a host interface factory for an implementation
// class T of interface I: objects live in the host's memory, and memory whose
// constructor threw is given back before the exception passes on.
#pragma once

#include "HostMemory.h"
#include "IPMUnknown.h"

#include <new>

template <class T, class I> class GIDCSPInterfaceFactory {
public:
    static IPMUnknown* Create(IPMUnknown* boss)
    {
        void* memory = HostMemory::Allocate(sizeof(T));
        try {
            return static_cast<I*>(new (memory) T(boss));
        } catch (...) {
            HostMemory::Free(memory);
            throw;
        }
    }

    static void Destroy(IPMUnknown* instance)
    {
        T* object = static_cast<T*>(static_cast<I*>(instance));
        object->~T();
        HostMemory::Free(object);
    }

    static size_t SizeOf() { return sizeof(T); }
};
