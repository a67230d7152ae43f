// A package: a copy of a document or a book with what it needs (fonts,
// links) in a folder. Document and book packages are separate interfaces
// (IDocumentPackage, IBookPackage) over this one.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"

class IDFile;

class IPackage : public IPMUnknown {
public:
    // The folder the package is made in.
    virtual void SetFolder(const IDFile& folder) = 0;
    // The package's eight options, in the host's order.
    virtual void SetOption1(bool on) = 0;
    virtual void SetOption2(bool on) = 0;
    virtual void SetOption3(bool on) = 0;
    virtual void SetOption4(bool on) = 0;
    virtual void SetOption5(bool on) = 0;
    virtual void SetOption6(bool on) = 0;
    virtual void SetOption7(bool on) = 0;
    virtual void SetOption8(bool on) = 0;
    // Makes the package; kSuccess when it was made.
    virtual ErrorCode Run() = 0;
};

#pragma GCC visibility pop
