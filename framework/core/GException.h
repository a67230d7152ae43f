// The framework's exceptions: every failure is thrown as a GException (or a
// class derived from it) that carries a numeric message id; the id names the
// failure's text in the string pool, so descriptions are rendered in the
// language current when they are shown.
//
// An exception also carries a location: what the thread was doing when the
// exception was made (see GExceptionLocation). The full description is the
// location, ": " and the description.
//
// Throw by value, catch by reference. The descriptions come as GLngString
// and GString values: include GLngString.h and GString.h to use them.
#pragma once

#include <cstdint>
#include <new>

class GLngString;
class GString;
struct GStringPoolDataStruct;

class GException {
public:
    // 2450, "General Exception".
    GException();
    explicit GException(int32_t id);
    // The copy keeps the source's location: where the failure happened does
    // not change when the exception is kept or rethrown.
    GException(const GException& other);
    GException& operator=(const GException& other);
    virtual ~GException();

    // The id's text.
    virtual GLngString GetLngDescription() const;
    // The description, after the location and ": " when there is one.
    virtual GLngString GetLngFullDescription() const;
    virtual int32_t GetExceptionID() const;

    GString GetDescription() const;
    GString GetFullDescription() const;
    bool HasLocation() const { return fLocation != nullptr; }
    // Empty when there is none.
    GLngString GetLngLocation() const;

    // Registers the message texts (English) with the string pool.
    static void Initialize();
    // The message texts Initialize registers.
    static const GStringPoolDataStruct* GetMessageTable(int& count);

private:
    void CaptureLocation();
    void CopyLocation(const GException& other);

    int32_t fExceptionID;
    // Null when no location was active (or none could be captured).
    GLngString* fLocation;
};

class GSimpleException : public GException {
public:
    explicit GSimpleException(int32_t id);
};

// 2459, "Action has been canceled": the user stopped the action.
class GAbortException : public GException {
public:
    GAbortException();
};

// Out of memory (2451). Also a std::bad_alloc, so that a failing `new` ends
// with it. Constructing or copying one allocates nothing, so it has no
// location.
class GMemoryException : public GException, public std::bad_alloc {
public:
    GMemoryException();
    const char* what() const noexcept override;
};

// An exception with a text of its own in place of the id's text; an empty
// custom text is a text too (it describes the exception as empty).
class GCustomException : public GException {
public:
    explicit GCustomException(int32_t id);
    GCustomException(int32_t id, const GString& text);
    GCustomException(const GCustomException& other);
    GCustomException& operator=(const GCustomException& other);
    ~GCustomException() override;

    // The custom text when there is one, else the id's text.
    GLngString GetLngDescription() const override;

    // The custom text, or null when there is none.
    const GString* GetCustomText() const { return fCustomText; }

private:
    GString* fCustomText;
};

// Message ids used by the framework core.
enum : int32_t {
    cGeneralExceptionID = 2450,
    cOutOfMemoryExceptionID = 2451,
    cAbortExceptionID = 2459,
    cMutexLockFailedID = 40202,
    cMutexUnlockFailedID = 40203,
    cMutexCreateFailedID = 40204,
};
