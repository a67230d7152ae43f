// The package of a book.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPackage.h"

class IBook;

class IBookPackage : public IPackage {
public:
    enum { kDefaultIID = IID_IBOOKPACKAGE };

    virtual void SetBook(IBook* book) = 0;
};

#pragma GCC visibility pop
