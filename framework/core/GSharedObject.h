// GSharedObject<T>: a holder of an object with a thread-safe intrusive count
// (T derives from GThreadSafeRefCount).
//
// Every holder acquires the object once and releases it once; the last
// release deletes it. Copies of the object's holders may be made and
// destroyed on any thread; one holder itself belongs to one thread at a time.
#pragma once

#include "GThreadSafeRefCount.h"

#include <cassert>
#include <type_traits>

template <class T>
class GSharedObject {
public:
    using GRelocatableTag = void;

    GSharedObject() = default;

    // Acquires the object (a new object's count is 0 until its first holder).
    explicit GSharedObject(T* object) : fObject(object)
    {
        CheckType();
        if (fObject != nullptr)
            fObject->Acquire();
    }

    GSharedObject(const GSharedObject& other) : fObject(other.fObject)
    {
        if (fObject != nullptr)
            fObject->Acquire();
    }

    GSharedObject& operator=(const GSharedObject& other)
    {
        Assign(other.fObject);
        return *this;
    }

    GSharedObject& operator=(T* object)
    {
        Assign(object);
        return *this;
    }

    ~GSharedObject()
    {
        if (fObject != nullptr)
            fObject->Release();
    }

    void Reset(T* object = nullptr) { Assign(object); }

    T* Get() const { return fObject; }
    bool IsNull() const { return fObject == nullptr; }
    explicit operator bool() const { return fObject != nullptr; }

    T* operator->() const
    {
        assert(fObject != nullptr);
        return fObject;
    }
    T& operator*() const
    {
        assert(fObject != nullptr);
        return *fObject;
    }

    bool operator==(const GSharedObject& other) const { return fObject == other.fObject; }
    bool operator!=(const GSharedObject& other) const { return fObject != other.fObject; }

private:
    static void CheckType()
    {
        static_assert(std::is_base_of<GThreadSafeRefCount, std::remove_cv_t<T>>::value,
                      "GSharedObject holds GThreadSafeRefCount objects");
    }

    // The new object first, so that assigning an object to its own holder
    // never releases it to 0 in between.
    void Assign(T* object)
    {
        if (object != nullptr)
            object->Acquire();
        T* old = fObject;
        fObject = object;
        if (old != nullptr)
            old->Release();
    }

    T* fObject = nullptr;
};
