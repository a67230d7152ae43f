#include "GHexDecode.h"

#include "GBuffer.h"
#include "GCharacterClass.h"
#include "GException.h"

#include <algorithm>
#include <climits>

namespace {

GInStream* RequireSource(GInStream* source)
{
    if (source == nullptr)
        throw GSimpleException(cGeneralExceptionID);
    return source;
}

// 0-15 for a hex digit, -1 for anything else.
int DigitValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

GHexDecode::GHexDecode(GInStream& source)
    : fSource(&source, false)
    , fAtEnd(false)
{
}

GHexDecode::GHexDecode(GInStream* source)
    : fSource(RequireSource(source), true)
    , fAtEnd(false)
{
}

GHexDecode::~GHexDecode() = default;

GInStream* GHexDecode::CreateClone() const
{
    GInStream* sourceClone = fSource->CreateClone();
    if (sourceClone == nullptr)
        return nullptr;
    GHexDecode* clone = new GHexDecode(sourceClone);
    clone->fAtEnd = fAtEnd;
    return clone;
}

void GHexDecode::Reset()
{
    fSource->Reset();
    fAtEnd = false;
}

bool GHexDecode::IsValidByte(unsigned char c)
{
    return DigitValue(c) >= 0;
}

unsigned char GHexDecode::DecodeBytes(unsigned char high, unsigned char low)
{
    return static_cast<unsigned char>(std::max(DigitValue(high), 0) * 16 + std::max(DigitValue(low), 0));
}

int GHexDecode::Read(GBuffer& out, int n)
{
    out.SetLength(0);
    int count = 0;
    int pending = -1;
    GBuffer chunk;
    while (count < n && !fAtEnd) {
        // Two characters per byte still wanted, one fewer when a digit waits;
        // a request near the int range is cut to it.
        const long long want = 2LL * (n - count) - (pending >= 0 ? 1 : 0);
        const int asked = static_cast<int>(std::min<long long>(want, INT_MAX));
        const int got = fSource->Read(chunk, asked);
        // Never more than asked, so that no byte beyond n is decoded.
        const int usable = std::min({got, chunk.GetLength(), asked});
        if (usable <= 0) {
            // A digit without its partner is dropped.
            fAtEnd = true;
            break;
        }
        out.Allocate(count + usable / 2 + 1);
        const unsigned char* text = chunk.GetBytes();
        for (int i = 0; i < usable; ++i) {
            const unsigned char c = text[i];
            if (GCharacterClass::IsWhiteSpace(c))
                continue;
            const int value = DigitValue(c);
            if (value >= 0) {
                if (pending < 0) {
                    pending = value;
                } else {
                    out += static_cast<unsigned char>(pending * 16 + value);
                    ++count;
                    pending = -1;
                }
            } else if (c == '>') {
                if (pending >= 0) {
                    out += static_cast<unsigned char>(pending * 16);
                    ++count;
                    pending = -1;
                }
                // What follows the marker in this chunk is not data.
                fAtEnd = true;
                break;
            } else {
                throw GSimpleException(cInvalidDataID);
            }
        }
    }
    if (count == 0)
        return fAtEnd ? -1 : 0;
    return count;
}
