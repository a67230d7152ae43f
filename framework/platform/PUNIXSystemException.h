// A failed system call: the system's error number and its text (the custom
// text of the exception, empty when the system has none for the number).
#pragma once

#include "GException.h"

class PUNIXSystemException : public GCustomException {
public:
    // 40074, "A UNIX System Error has occurred", with the text of `error`.
    explicit PUNIXSystemException(int error);
    PUNIXSystemException(const PUNIXSystemException& other);
    PUNIXSystemException& operator=(const PUNIXSystemException& other);
    ~PUNIXSystemException() override;

    int32_t GetSystemErrorCode() const { return fSystemErrorCode; }

    enum : int32_t { cUNIXSystemExceptionID = 40074 };

private:
    int32_t fSystemErrorCode;
};
