// The data of a book export command.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"

class IDFile;
class UIDList;

class IBookExportData : public IPMUnknown {
public:
    enum { kDefaultIID = IID_IBOOKEXPORTDATA };

    // The book's file and the documents to export (UIDs of the book's
    // database), the whole book when `wholeBook` is set; the output file,
    // used when `useOutputFile` is set; the export kind (a class id) and the
    // host's export options, which reach it as they are.
    virtual void Set(const IDFile& bookFile, const UIDList& documents, bool wholeBook, const IDFile& outputFile,
        bool useOutputFile, ClassID exportKind, int32 options)
        = 0;
};

#pragma GCC visibility pop
