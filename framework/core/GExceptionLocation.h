// GExceptionLocation: a scope object that says what the thread is doing
// ("Copying /x to /y", a file's path, a free text), so that an exception made
// meanwhile can tell where it happened. Each scope pushes a record on the
// calling thread's own stack and pops it when the scope ends; an exception
// captures the innermost record's description only.
//
// The records refer to the caller's objects, which must outlive the scope.
// Scopes end in reverse order of construction (they are locals).
#pragma once

#include "GThreadLocalTable.h"

#include <cstdint>

class GExceptionContext;
class GLngString;
class GPathName;
class GString;

class GExceptionLocation {
public:
    explicit GExceptionLocation(const GPathName& path);
    explicit GExceptionLocation(const GString& text);
    explicit GExceptionLocation(int id);
    // The id's text with the native forms of the two paths as %1 and %2.
    GExceptionLocation(int id, const GPathName& first, const GPathName& second);
    ~GExceptionLocation();

    // The records keep references: a temporary would be gone before the
    // scope ends.
    explicit GExceptionLocation(const GPathName&& path) = delete;
    explicit GExceptionLocation(const GString&& text) = delete;
    GExceptionLocation(int id, const GPathName&& first, const GPathName& second) = delete;
    GExceptionLocation(int id, const GPathName& first, const GPathName&& second) = delete;
    GExceptionLocation(int id, const GPathName&& first, const GPathName&& second) = delete;

    GExceptionLocation(const GExceptionLocation&) = delete;
    GExceptionLocation& operator=(const GExceptionLocation&) = delete;

    // The innermost record's description on the calling thread; empty when
    // it has none. Creates no stack for the thread.
    static GLngString GetLngDescription();

    // The records of the calling thread, for diagnostics and tests.
    static int GetDepth();

private:
    static void Push(GExceptionContext* context);

    static GThreadLocalTable<GExceptionContext*> sContextStack;
};
