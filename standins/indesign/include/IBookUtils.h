// Book utilities: the Book panel's book and its document selection.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"

class IBook;
class UIDList;

class IBookUtils : public IPMUnknown {
public:
    enum { kDefaultIID = IID_IBOOKUTILS };

    // The book of the Book panel for a nil target, else the book of the
    // target; not referenced; nil when there is none.
    virtual IBook* GetTargetBook(const IPMUnknown* target) const = 0;
    // Appends the UIDs of the book's documents selected in the Book panel
    // to `documents` (a list of the book's database) and returns their
    // number.
    virtual int32 GetSelectedDocuments(const IBook* book, UIDList& documents) const = 0;
    // The number of documents in the book.
    virtual int32 GetDocumentCount(const IBook* book) const = 0;
};

#pragma GCC visibility pop
