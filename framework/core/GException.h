// The framework's exceptions: every failure is thrown as a GException (or a
// class derived from it) that carries a numeric message id; the id names the
// failure's text in the string pool.
//
// The localised descriptions and the location of the failure are added with
// the localised messages; until then an exception carries its id alone.
#pragma once

#include <cstdint>
#include <new>

class GException {
public:
    // 2450, "General Exception".
    GException();
    explicit GException(int32_t id);
    GException(const GException& other);
    GException& operator=(const GException& other);
    virtual ~GException();

    virtual int32_t GetExceptionID() const;

private:
    int32_t fExceptionID;
};

class GSimpleException : public GException {
public:
    explicit GSimpleException(int32_t id);
};

// Out of memory (2451). Also a std::bad_alloc, so that a failing `new` ends
// with it; constructing one allocates nothing.
class GMemoryException : public GException, public std::bad_alloc {
public:
    GMemoryException();
    const char* what() const noexcept override;
};

// Message ids used by the framework core.
enum : int32_t {
    cGeneralExceptionID = 2450,
    cOutOfMemoryExceptionID = 2451,
    cMutexLockFailedID = 40202,
    cMutexUnlockFailedID = 40203,
    cMutexCreateFailedID = 40204,
};
