// GAutoPtr<T,D>: an owning pointer with an owner flag.
//
// The holder that has the flag set deletes the object (with the deleter D)
// when it is destroyed or given another object. Copying hands the ownership
// over: the copy takes the flag and the source keeps pointing at the object
// without owning it, so that exactly one holder deletes it. A holder can also
// borrow an object it must not delete (owner = false).
#pragma once

#include <cassert>
#include <type_traits>

// Deletes the object, through its virtual destructor where it has one.
struct GDeletePtr {
    template <class T>
    void operator()(T* object) const
    {
        static_assert(sizeof(T) > 0, "GDeletePtr needs the complete type");
        delete object;
    }
};

template <class T, class D = GDeletePtr>
class GAutoPtr {
public:
    using GRelocatableTag = void;

    GAutoPtr() = default;
    explicit GAutoPtr(T* object, bool owner = true) : fObject(object), fOwner(owner && object != nullptr) {}

    // Takes the ownership over from `other`, which keeps its pointer.
    GAutoPtr(const GAutoPtr& other) : fObject(other.fObject), fOwner(other.fOwner) { other.fOwner = false; }

    template <class U, class = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    GAutoPtr(const GAutoPtr<U, D>& other) : fObject(other.fObject), fOwner(other.fOwner)
    {
        other.fOwner = false;
    }

    GAutoPtr& operator=(const GAutoPtr& other)
    {
        if (this != &other)
            TakeOver(other.fObject, other.fOwner);
        return *this;
    }

    template <class U, class = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    GAutoPtr& operator=(const GAutoPtr<U, D>& other)
    {
        TakeOver(other.fObject, other.fOwner);
        return *this;
    }

    ~GAutoPtr()
    {
        if (fOwner && fObject != nullptr)
            D()(fObject);
    }

    T* Get() const { return fObject; }
    bool IsOwner() const { return fOwner; }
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

    // Gives up the ownership (the caller now deletes the object) and returns
    // the object; the holder keeps pointing at it without owning it.
    T* Release()
    {
        fOwner = false;
        return fObject;
    }

    // Holds another object, deleting the one it owned unless it is the same.
    void Reset(T* object = nullptr, bool owner = true)
    {
        T* old = fObject;
        const bool ownedOld = fOwner && old != nullptr && old != object;
        fObject = object;
        fOwner = owner && object != nullptr;
        if (ownedOld)
            D()(old);
    }

private:
    template <class U, class E>
    friend class GAutoPtr;

    template <class U>
    void TakeOver(U* object, bool& owner)
    {
        if (object == fObject) {
            // The same object: keep whichever ownership either side had.
            fOwner = fOwner || owner;
            owner = false;
            return;
        }
        const bool gives = owner;
        owner = false;
        Reset(object, gives);
    }

    T* fObject = nullptr;
    mutable bool fOwner = false;
};
