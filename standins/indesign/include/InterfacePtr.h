// The holder of one reference on a host interface: it releases the
// reference when it ends.
//
//   InterfacePtr<IFoo> foo(QueryFoo());             takes over a reference
//   InterfacePtr<IFoo> foo(object, IID_IFOO);       queries another interface
//   InterfacePtr<IFoo> foo(uidRef, IID_IFOO);       instantiates from a database
//
// Copies add a reference of their own.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"
#include "UIDRef.h"

template <class T>
class InterfacePtr {
public:
    InterfacePtr()
        : fInterface(nullptr)
    {
    }
    // Takes over the reference that `queried` already carries.
    explicit InterfacePtr(T* queried)
        : fInterface(queried)
    {
    }
    InterfacePtr(const IPMUnknown* object, PMIID interfaceID)
        : fInterface(object ? static_cast<T*>(object->QueryInterface(interfaceID)) : nullptr)
    {
    }
    InterfacePtr(const UIDRef& ref, PMIID interfaceID)
        : fInterface(static_cast<T*>(InstantiateFromUIDRef(ref, interfaceID)))
    {
    }
    InterfacePtr(const InterfacePtr& other)
        : fInterface(other.fInterface)
    {
        if (fInterface)
            fInterface->AddRef();
    }
    InterfacePtr(InterfacePtr&& other) noexcept
        : fInterface(other.fInterface)
    {
        other.fInterface = nullptr;
    }
    InterfacePtr& operator=(const InterfacePtr& other)
    {
        if (other.fInterface)
            other.fInterface->AddRef();
        reset(other.fInterface);
        return *this;
    }
    InterfacePtr& operator=(InterfacePtr&& other) noexcept
    {
        if (this != &other) {
            reset(other.fInterface);
            other.fInterface = nullptr;
        }
        return *this;
    }
    ~InterfacePtr() { reset(); }

    T* get() const { return fInterface; }
    T* operator->() const { return fInterface; }
    operator T*() const { return fInterface; }

    // Hands the reference to the caller; the holder is empty afterwards.
    T* forget()
    {
        T* held = fInterface;
        fInterface = nullptr;
        return held;
    }
    // Releases the held reference and takes over `queried`'s.
    void reset(T* queried = nullptr)
    {
        T* old = fInterface;
        fInterface = queried;
        if (old)
            old->Release();
    }

private:
    T* fInterface;
};

#pragma GCC visibility pop
