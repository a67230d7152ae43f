// The package of a book.
#pragma once

#include "IPackage.h"

class IBook;

class IBookPackage : public IPackage {
public:
    enum { kDefaultIID = IID_IBOOKPACKAGE };

    virtual void SetBook(IBook* book) = 0;
};
