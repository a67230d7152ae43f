// A list of objects of one host database, by UID.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "K2Vector.h"
#include "UIDRef.h"

class UIDList {
public:
    UIDList() = default;
    explicit UIDList(IDataBase* dataBase)
        : fDataBase(dataBase)
    {
    }

    IDataBase* GetDataBase() const { return fDataBase; }
    int32 Length() const { return fUIDs.Length(); }
    bool IsEmpty() const { return fUIDs.empty(); }
    UID At(int32 index) const { return fUIDs[index]; }
    UID operator[](int32 index) const { return fUIDs[index]; }
    UIDRef GetRef(int32 index) const { return UIDRef(fDataBase, fUIDs[index]); }
    bool Contains(UID uid) const { return fUIDs.Location(uid) >= 0; }

    void Append(UID uid) { fUIDs.push_back(uid); }
    void Clear() { fUIDs.clear(); }

    const K2Vector<UID>& GetUIDs() const { return fUIDs; }

private:
    IDataBase* fDataBase = nullptr;
    K2Vector<UID> fUIDs;
};

#pragma GCC visibility pop
