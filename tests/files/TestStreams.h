// Test sources shared by the stream tests.
#pragma once

#include "GBuffer.h"
#include "GInStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace teststreams {

using Bytes = std::vector<unsigned char>;

inline Bytes ToBytes(const GBuffer& buffer)
{
    return Bytes(buffer.GetBytes(), buffer.GetBytes() + buffer.GetLength());
}

inline Bytes ToBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

inline std::string ToString(const GBuffer& buffer)
{
    return std::string(
        reinterpret_cast<const char*>(buffer.GetBytes()), static_cast<size_t>(buffer.GetLength()));
}

inline GBuffer ToBuffer(const Bytes& bytes)
{
    return GBuffer(bytes.data(), static_cast<int>(bytes.size()));
}

inline GBuffer ToBuffer(const std::string& text)
{
    return ToBuffer(ToBytes(text));
}

// 0, 1, 2, ... as bytes.
inline Bytes Sequence(int count)
{
    Bytes bytes(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<unsigned char>(i * 7 + 3);
    return bytes;
}

inline Bytes Slice(const Bytes& bytes, int start, int count)
{
    return Bytes(bytes.begin() + start, bytes.begin() + start + count);
}

// A source that may hand out fewer bytes than asked before its end (as a
// file or a pipe may), records what it was asked and counts its deletions.
class TestSource : public GInStream {
public:
    // `pieces`: the most bytes each read delivers, used in turn; empty means
    // every read delivers all it can.
    explicit TestSource(
        Bytes bytes, std::vector<int> pieces = {}, int* deaths = nullptr, bool clonable = true)
        : fBytes(std::move(bytes))
        , fPieces(std::move(pieces))
        , fDeaths(deaths)
        , fClonable(clonable)
    {
    }
    TestSource(const TestSource&) = default;
    ~TestSource() override
    {
        if (fDeaths != nullptr)
            ++*fDeaths;
    }

    GInStream* CreateClone() const override { return fClonable ? new TestSource(*this) : nullptr; }

    int Read(GBuffer& out, int n) override
    {
        ++fReads;
        fLargestRequest = std::max(fLargestRequest, n);
        int count = std::min(n, static_cast<int>(fBytes.size()) - fPosition);
        if (!fPieces.empty())
            count = std::min(count, fPieces[static_cast<size_t>(fReads - 1) % fPieces.size()]);
        if (count < 1) {
            out.SetLength(0);
            return -1;
        }
        out.Set(fBytes.data() + fPosition, count);
        fPosition += count;
        return count;
    }

    void Reset() override
    {
        ++fResets;
        fPosition = 0;
    }

    int fReads = 0;
    int fResets = 0;
    int fLargestRequest = 0;

private:
    Bytes fBytes;
    std::vector<int> fPieces;
    int fPosition = 0;
    int* fDeaths;
    bool fClonable;
};

// Reads to the end in requests of `piece`; every result must be -1 or within
// the request, and the end must stay the end.
inline Bytes ReadAll(GInStream& stream, int piece)
{
    Bytes all;
    GBuffer out;
    int idle = 0;
    for (;;) {
        const int got = stream.Read(out, piece);
        if (got == -1)
            break;
        // A stream that keeps answering 0 to a real request never ends.
        idle = got == 0 ? idle + 1 : 0;
        if (idle > 100) {
            ADD_FAILURE() << "the stream keeps answering 0";
            break;
        }
        EXPECT_GE(got, 0);
        EXPECT_LE(got, piece);
        EXPECT_EQ(got, out.GetLength());
        all.insert(all.end(), out.GetBytes(), out.GetBytes() + out.GetLength());
    }
    EXPECT_EQ(-1, stream.Read(out, piece));
    return all;
}

} // namespace teststreams
