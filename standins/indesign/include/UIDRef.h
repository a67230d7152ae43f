// A reference to an object in a host database: the database and the object's
// UID in it.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IDTypes.h"

class IDataBase;
class IPMUnknown;

class UIDRef {
public:
    static const UIDRef gNull;

    UIDRef() = default;
    UIDRef(IDataBase* dataBase, UID uid)
        : fDataBase(dataBase)
        , fUID(uid)
    {
    }

    IDataBase* GetDataBase() const { return fDataBase; }
    UID GetUID() const { return fUID; }

    friend bool operator==(const UIDRef& a, const UIDRef& b)
    {
        return a.fDataBase == b.fDataBase && a.fUID == b.fUID;
    }
    friend bool operator!=(const UIDRef& a, const UIDRef& b) { return !(a == b); }

private:
    IDataBase* fDataBase = nullptr;
    UID fUID = kInvalidUID;
};

// The database of a host object (a document or a book); nil for objects
// that live in none.
IDataBase* GetDataBase(const IPMUnknown* object);
// The object's reference: its database and UID; UIDRef::gNull when it has
// none.
UIDRef GetUIDRef(const IPMUnknown* object);
UID GetUID(const IPMUnknown* object);

// The interface of the object that the reference names, with a reference
// added; nil when the reference names nothing or the object lacks the
// interface.
IPMUnknown* InstantiateFromUIDRef(const UIDRef& ref, PMIID interfaceID);

#pragma GCC visibility pop
