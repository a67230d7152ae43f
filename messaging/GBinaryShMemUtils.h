// GBinaryShMemUtils: plain values at the cursor of a shared segment, in
// native byte order (a 32-bit int is 4 bytes, no padding).
//
// When an exception leaves, the cursor is back where it was; data already
// copied stays.
#pragma once

#include "GException.h"
#include "GIPCExceptionIDs.h"
#include "GSharedMemoryBase.h"

#include <cstdint>
#include <type_traits>

class GBinaryShMemUtils {
public:
    GBinaryShMemUtils() = delete;

    static constexpr int cNoSpaceException = GIPCExceptionIDs::cNoSpace;
    static constexpr int cNoDataException = GIPCExceptionIDs::cNoDataLeft;
    static constexpr int cReadException = GIPCExceptionIDs::cDamaged;
    static constexpr int cWriteException = GIPCExceptionIDs::cWriteFailed;

    // 40160 when fewer bytes than the value's size are left after the
    // cursor, 40164 when the write comes back short.
    template <class T, class Imp>
    static void Write(GSharedMemoryBase<Imp>& segment, const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>, "only plain values are copied into shared memory");
        const int start = segment.GetPosition();
        try {
            if (BytesLeft(segment) < static_cast<int64_t>(sizeof(T)))
                throw GSimpleException(cNoSpaceException);
            if (segment.Write(reinterpret_cast<const unsigned char*>(&value), sizeof(T)) != int(sizeof(T)))
                throw GSimpleException(cWriteException);
        } catch (...) {
            segment.SetPosition(start);
            throw;
        }
    }

    // 40161 when fewer bytes than the value's size are left, 40163 when the
    // read comes back short.
    template <class T, class Imp>
    static void Read(GSharedMemoryBase<Imp>& segment, T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>, "only plain values are copied out of shared memory");
        const int start = segment.GetPosition();
        try {
            if (BytesLeft(segment) < static_cast<int64_t>(sizeof(T)))
                throw GSimpleException(cNoDataException);
            if (segment.Read(reinterpret_cast<unsigned char*>(&value), sizeof(T)) != int(sizeof(T)))
                throw GSimpleException(cReadException);
        } catch (...) {
            segment.SetPosition(start);
            throw;
        }
    }

    // The bytes between the cursor and the end of the data.
    template <class Imp>
    static int64_t BytesLeft(const GSharedMemoryBase<Imp>& segment)
    {
        return static_cast<int64_t>(segment.GetLength()) - segment.GetPosition();
    }
};
