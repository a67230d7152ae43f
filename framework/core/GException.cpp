#include "GException.h"

GException::GException()
    : fExceptionID(cGeneralExceptionID)
{
}

GException::GException(int32_t id)
    : fExceptionID(id)
{
}

GException::GException(const GException& other) = default;
GException& GException::operator=(const GException& other) = default;
GException::~GException() = default;

int32_t GException::GetExceptionID() const
{
    return fExceptionID;
}

GSimpleException::GSimpleException(int32_t id)
    : GException(id)
{
}

GMemoryException::GMemoryException()
    : GException(cOutOfMemoryExceptionID)
{
}

const char* GMemoryException::what() const noexcept
{
    return "Out of memory";
}
