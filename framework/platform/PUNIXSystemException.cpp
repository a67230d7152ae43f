#include "PUNIXSystemException.h"

#include "GString.h"
#include "GUTF8Encoding.h"

#include <cerrno>
#include <cstring>

namespace {

// strerror_r comes in two forms depending on the feature macros; both are
// thread safe, unlike strerror, whose buffer a second thread may overwrite.
[[maybe_unused]] const char* ErrorText(int result, const char* buffer)
{
    return result == 0 ? buffer : nullptr;
}

[[maybe_unused]] const char* ErrorText(const char* result, const char*)
{
    return result;
}

GString SystemErrorText(int error)
{
    char buffer[256];
    buffer[0] = '\0';
    errno = 0;
    const char* text = ErrorText(::strerror_r(error, buffer, sizeof buffer), buffer);
    if (text == nullptr || errno != 0)
        return GString(GString::cEmptyString);
    return GString(text, GUTF8Encoding::GetInstance());
}

} // namespace

PUNIXSystemException::PUNIXSystemException(int error)
    : GCustomException(cUNIXSystemExceptionID, SystemErrorText(error))
    , fSystemErrorCode(error)
{
}

PUNIXSystemException::PUNIXSystemException(const PUNIXSystemException& other) = default;
PUNIXSystemException& PUNIXSystemException::operator=(const PUNIXSystemException& other) = default;
PUNIXSystemException::~PUNIXSystemException() = default;
