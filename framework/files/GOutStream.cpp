/*
 * Base defaults: Skip ignores its count and always reports zero.
 */
#include "GOutStream.h"

GOutStream::~GOutStream() = default;

long long GOutStream::Skip(long long)
{
    return 0;
}

void GOutStream::Reset()
{
}

void GOutStream::Flush()
{
}
