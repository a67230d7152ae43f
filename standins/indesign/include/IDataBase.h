// A host database: the store of a document or of a book. The plug-in only
// passes databases on (in UIDRef and UIDList); the host owns them.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IDTypes.h"

class IDataBase {
public:
    virtual ~IDataBase() = default;

    // The UID of the object whose store this is (the document or the book).
    virtual UID GetRootUID() const = 0;

protected:
    IDataBase() = default;
    IDataBase(const IDataBase&) = delete;
    IDataBase& operator=(const IDataBase&) = delete;
};

#pragma GCC visibility pop
