// AcquireCurrentBook: for as long as it lives, the book of the Book panel
// (or of a target) is the host's current book, and its documents selected
// in the panel are at hand. The book that was current before is made current
// again when it ends.
#pragma once

#include "IDTypes.h"

class IBook;
class IPMUnknown;
class UIDList;

class AcquireCurrentBook {
public:
    // A nil target: the Book panel's book.
    explicit AcquireCurrentBook(const IPMUnknown* target = nullptr);
    ~AcquireCurrentBook();
    AcquireCurrentBook(const AcquireCurrentBook&) = delete;
    AcquireCurrentBook& operator=(const AcquireCurrentBook&) = delete;

    // The documents selected in the panel (UIDs of the book's database);
    // nil when there is no book.
    const UIDList* GetDocumentList() const { return fDocumentList; }
    int32 GetBookDocumentCount() const { return fBookDocumentCount; }
    int32 GetListedDocumentCount() const { return fListedDocumentCount; }
    // The book made current; nil when there is none.
    IBook* GetBook() const { return fBook; }
    // True when no document or every one is selected.
    bool IsWholeBook() const
    {
        return fListedDocumentCount == 0 || fListedDocumentCount == fBookDocumentCount;
    }

private:
    // Makes the remembered book current again and deletes the list.
    void Release() noexcept;

    UIDList* fDocumentList = nullptr;
    int32 fBookDocumentCount = 0;
    int32 fListedDocumentCount = 0;
    IBook* fBook = nullptr;
    IBook* fPreviousBook = nullptr;
};
