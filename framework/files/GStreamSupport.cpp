#include "GStreamSupport.h"

#include "GBuffer.h"
#include "GInStream.h"
#include "GOutStream.h"
#include "GString.h"
#include "GStringPool.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>

namespace {

using Types = GTypeEnums::Types;

// The bytes a read handed out: never more than the buffer holds.
int Got(int result, const GBuffer& chunk)
{
    return std::min(result, chunk.GetLength());
}

// Appends up to `count` bytes from the stream's position; a read may hand
// out fewer than asked before the end, so reading goes on until the data
// ends or enough was read.
void AppendFrom(GInStream& stream, GBuffer& out, int count)
{
    GBuffer chunk;
    while (count > 0) {
        const int got = Got(stream.Read(chunk, count), chunk);
        if (got <= 0)
            return;
        out.AppendByteArray(chunk.GetBytes(), got);
        count -= got;
    }
}

// Position of the text in the bytes from `start` on, or -1.
int Find(const GBuffer& bytes, const char* text, int start = 0)
{
    const unsigned char* begin = bytes.GetBytes();
    const unsigned char* end = begin + bytes.GetLength();
    if (start < 0 || start > bytes.GetLength())
        return -1;
    const auto* what = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* found = std::search(begin + start, end, what, what + std::strlen(text));
    return found == end ? -1 : static_cast<int>(found - begin);
}

bool Contains(const GBuffer& bytes, const char* text)
{
    return Find(bytes, text) >= 0;
}

bool StartsWith(const GBuffer& bytes, const char* text)
{
    const size_t length = std::strlen(text);
    return static_cast<size_t>(bytes.GetLength()) >= length
        && std::memcmp(bytes.GetBytes(), text, length) == 0;
}

// Multi-byte numbers; the caller makes sure the bytes are there.
uint32_t BigEndian16(const GBuffer& bytes, int at)
{
    const unsigned char* p = bytes.GetBytes() + at;
    return (uint32_t(p[0]) << 8) | p[1];
}

uint32_t BigEndian32(const GBuffer& bytes, int at)
{
    const unsigned char* p = bytes.GetBytes() + at;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

uint32_t LittleEndian32(const GBuffer& bytes, int at)
{
    const unsigned char* p = bytes.GetBytes() + at;
    return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

// The first bytes of a stream (a clone the detection owns), read as far as
// the tests need them, and the stream's whole length.
class Head {
public:
    explicit Head(GInStream& stream)
        : fStream(stream)
    {
    }

    GInStream& Stream() { return fStream; }
    const GBuffer& Bytes() const { return fBytes; }
    int Count() const { return fBytes.GetLength(); }
    unsigned char At(int index) const { return fBytes.GetBytes()[index]; }

    // Makes the head hold the first min(n, length) bytes.
    void EnsureNumberOfBytes(int n)
    {
        const int held = Count();
        if (held >= n)
            return;
        fStream.Reset();
        // A stream that cannot get back past what is held would put later
        // bytes in the wrong place.
        if (fStream.Skip(held) != held)
            return;
        AppendFrom(fStream, fBytes, n - held);
    }

    long long Length()
    {
        if (fLength < 0) {
            fStream.Reset();
            fLength = GStreamSupport::GetStreamLength(fStream);
        }
        return fLength;
    }

private:
    GInStream& fStream;
    GBuffer fBytes;
    long long fLength = -1;
};

// --- Signatures -----------------------------------------------------------

bool StreamIsPDF(Head& head)
{
    head.EnsureNumberOfBytes(GStreamSupport::cHeadSize);
    const int at = Find(head.Bytes(), "%PDF-");
    return at >= 0 && at < 1020;
}

bool StreamIsPostScript(Head& head)
{
    head.EnsureNumberOfBytes(GStreamSupport::cHeadSize);
    return Contains(head.Bytes(), "%!PS-Adobe");
}

bool StreamIsEPS(Head& head)
{
    head.EnsureNumberOfBytes(GStreamSupport::cHeadSize);
    const GBuffer* examined = &head.Bytes();
    GBuffer postScript;
    if (head.Count() >= 9 && head.At(0) == 0xC5 && head.At(1) == 0xD0 && head.At(2) == 0xD3
        && head.At(3) == 0xC6) {
        // A binary EPS header: the PostScript part lies further on.
        const long long offset = LittleEndian32(head.Bytes(), 4);
        GInStream& stream = head.Stream();
        stream.Reset();
        if (stream.Skip(offset) == offset)
            AppendFrom(stream, postScript, GStreamSupport::cHeadSize);
        examined = &postScript;
    }
    const int header = Find(*examined, "%!PS-Adobe");
    if (header < 0)
        return false;
    const unsigned char lineEnds[] = {'\r', '\n'};
    const int lineEnd = examined->FindFirstOccurrence(lineEnds, 2, header);
    if (lineEnd < 0)
        return false;
    const int eps = Find(*examined, "EPSF", header);
    return eps >= 0 && eps < lineEnd;
}

bool StreamIsJPEG(Head& head)
{
    head.EnsureNumberOfBytes(4);
    return head.Count() >= 4 && head.At(0) == 0xFF && (head.At(1) == 0xD8 || head.At(1) == 0xD9)
        && head.At(2) == 0xFF && head.At(3) == 0xE0;
}

bool StreamIsGIF(Head& head)
{
    head.EnsureNumberOfBytes(6);
    return StartsWith(head.Bytes(), "GIF87a") || StartsWith(head.Bytes(), "GIF89a");
}

bool StreamIsTIFF(Head& head)
{
    head.EnsureNumberOfBytes(4);
    if (head.Count() < 4)
        return false;
    const uint32_t start = BigEndian32(head.Bytes(), 0);
    return start == 0x49492A00u || start == 0x4D4D002Au;
}

bool StreamIsBitmap(Head& head)
{
    head.EnsureNumberOfBytes(6);
    return head.Count() >= 6 && LittleEndian32(head.Bytes(), 2) == head.Length();
}

bool StreamIsCMap(Head& head)
{
    head.EnsureNumberOfBytes(GStreamSupport::cHeadSize);
    static const char cHeader[] = "%!PS-Adobe-";
    const int at = Find(head.Bytes(), cHeader);
    return at >= 0 && Find(head.Bytes(), "Resource-CMap", at + int(sizeof cHeader) - 1) >= 0;
}

bool HasType1Header(Head& head)
{
    head.EnsureNumberOfBytes(GStreamSupport::cHeadSize);
    return Contains(head.Bytes(), "%!PS-AdobeFont") || Contains(head.Bytes(), "%!FontType1");
}

bool StreamIsMMType1(Head& head)
{
    return HasType1Header(head) && Contains(head.Bytes(), "BlendDesignPositions");
}

// A Type 1 font that is more than the Windows registry's place holder;
// `binary`: whether it starts with a segment header byte.
bool StreamIsType1(Head& head, bool binary)
{
    return HasType1Header(head)
        && !Contains(head.Bytes(), "%This file serves as a place holder in the Windows font registry")
        && (head.At(0) == 0x80) == binary;
}

bool StreamIsWinType1(Head& head)
{
    return StreamIsType1(head, true);
}

bool StreamIsPSType1(Head& head)
{
    return StreamIsType1(head, false);
}

// Font table directories: the table count at 4, 16-byte entries from 12.
constexpr int cDirectoryStart = 12;
constexpr int cDirectoryEntry = 16;

// The count of a directory whose count passes the length test and whose
// entries all lie within the head; 0 otherwise. Entries beyond the bytes
// read cannot be looked at, so such a directory is not accepted.
int DirectoryCount(Head& head, int minimum)
{
    const uint32_t count = BigEndian16(head.Bytes(), 4);
    if (count < uint32_t(minimum) || (long long)count * cDirectoryEntry >= head.Length())
        return 0;
    if (cDirectoryStart + (long long)count * cDirectoryEntry > head.Count())
        return 0;
    return static_cast<int>(count);
}

// Whether the directory lists the table (its first entry counts) at an
// offset within the stream.
bool HasTable(Head& head, int count, const char* tag)
{
    for (int i = 0; i < count; ++i) {
        const int entry = cDirectoryStart + i * cDirectoryEntry;
        if (std::memcmp(head.Bytes().GetBytes() + entry, tag, 4) == 0)
            return BigEndian32(head.Bytes(), entry + 8) < head.Length();
    }
    return false;
}

bool HasTables(Head& head, int count, std::initializer_list<const char*> tags)
{
    for (const char* tag : tags) {
        if (!HasTable(head, count, tag))
            return false;
    }
    return true;
}

// The OpenType or TrueType kind of the font, or cNotImplemented.
Types StreamIsOpenType(Head& head)
{
    head.EnsureNumberOfBytes(GStreamSupport::cHeadSize);
    if (head.Count() < 13)
        return GTypeEnums::cNotImplemented;
    const bool cff = StartsWith(head.Bytes(), "OTTO");
    const bool trueType = head.At(0) == 0x00 && head.At(1) == 0x01;
    if (!cff && !trueType)
        return GTypeEnums::cNotImplemented;
    const int count = DirectoryCount(head, 8);
    if (count == 0)
        return GTypeEnums::cNotImplemented;
    const bool hasCFF = HasTable(head, count, "CFF ");
    const bool hasGlyphs = HasTables(head, count, {"glyf", "loca"});
    if (cff ? !hasCFF : !hasGlyphs)
        return GTypeEnums::cNotImplemented;
    if (!HasTables(head, count, {"cmap", "head", "hhea", "hmtx", "maxp", "post"}))
        return GTypeEnums::cNotImplemented;
    if (hasCFF && hasGlyphs)
        return GTypeEnums::cOpenTypeCFFTrueType;
    return cff ? GTypeEnums::cOpenTypeCFF : GTypeEnums::cTrueType;
}

bool StreamIsTrueTypeCollection(Head& head)
{
    head.EnsureNumberOfBytes(GStreamSupport::cHeadSize);
    return head.Count() >= 17 && StartsWith(head.Bytes(), "ttcf")
        && BigEndian32(head.Bytes(), 8) < head.Length();
}

bool StreamIsType1MacSFNT(Head& head)
{
    head.EnsureNumberOfBytes(GStreamSupport::cHeadSize);
    if (head.Count() < 7 || !StartsWith(head.Bytes(), "typ1"))
        return false;
    const uint32_t count = BigEndian16(head.Bytes(), 4);
    return count != 0 && (long long)count * cDirectoryEntry < head.Length();
}

bool StreamIsMacTrueType(Head& head)
{
    head.EnsureNumberOfBytes(GStreamSupport::cHeadSize);
    if (head.Count() < 13 || !StartsWith(head.Bytes(), "true"))
        return false;
    const int count = DirectoryCount(head, 9);
    return count != 0
        && HasTables(head, count, {"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "post"});
}

bool StreamIsICCProfile(Head& head)
{
    head.EnsureNumberOfBytes(4);
    return head.Count() >= 4 && head.Length() >= 127 && BigEndian32(head.Bytes(), 0) == head.Length();
}

bool StreamIsFontMetrics(Head& head)
{
    head.EnsureNumberOfBytes(GStreamSupport::cHeadSize);
    return Contains(head.Bytes(), "StartFontMetrics");
}

bool StreamIsXML(Head& head)
{
    head.EnsureNumberOfBytes(6);
    return StartsWith(head.Bytes(), "<?xml ");
}

bool HasSignature(Head& head, Types type)
{
    switch (type) {
    case GTypeEnums::cPDF:
        return StreamIsPDF(head);
    case GTypeEnums::cPostScript:
        return StreamIsPostScript(head);
    case GTypeEnums::cEPS:
        return StreamIsEPS(head);
    case GTypeEnums::cJPEG:
        return StreamIsJPEG(head);
    case GTypeEnums::cGIF:
        return StreamIsGIF(head);
    case GTypeEnums::cTIFF:
        return StreamIsTIFF(head);
    case GTypeEnums::cBitmap:
        return StreamIsBitmap(head);
    case GTypeEnums::cCMap:
        return StreamIsCMap(head);
    case GTypeEnums::cMMType1:
        return StreamIsMMType1(head);
    case GTypeEnums::cWinType1:
        return StreamIsWinType1(head);
    case GTypeEnums::cPSType1:
        return StreamIsPSType1(head);
    case GTypeEnums::cOpenTypeCFF:
    case GTypeEnums::cTrueType:
    case GTypeEnums::cOpenTypeCFFTrueType:
        return StreamIsOpenType(head) == type;
    case GTypeEnums::cTrueTypeCollection:
        return StreamIsTrueTypeCollection(head);
    case GTypeEnums::cType1MacSFNT:
        return StreamIsType1MacSFNT(head);
    case GTypeEnums::cTrueTypeMac:
        return StreamIsMacTrueType(head);
    case GTypeEnums::cICCProfile:
        return StreamIsICCProfile(head);
    case GTypeEnums::cFontMetrics:
        return StreamIsFontMetrics(head);
    case GTypeEnums::cXML:
        return StreamIsXML(head);
    default:
        return false;
    }
}

// A clone of the caller's stream at the start of its data, or null.
std::unique_ptr<GInStream> CloneAtStart(GInStream& stream)
{
    std::unique_ptr<GInStream> clone(stream.CreateClone());
    if (clone)
        clone->Reset();
    return clone;
}

} // namespace

long long GStreamSupport::GetStreamLength(GInStream& stream)
{
    long long total = 0;
    for (;;) {
        const long long skipped = stream.Skip(cChunkSize);
        if (skipped <= 0)
            break;
        total += skipped;
    }
    stream.Reset();
    return total;
}

int GStreamSupport::GetContent(GInStream& stream, GBuffer& out)
{
    stream.Reset();
    int total = 0;
    GBuffer chunk;
    // A read may legally hand out fewer bytes than asked before the end, so
    // only a read that yields nothing ends the content.
    for (;;) {
        const int got = Got(stream.Read(chunk, cChunkSize), chunk);
        if (got <= 0)
            break;
        out.AppendByteArray(chunk.GetBytes(), got);
        total += got;
    }
    stream.Reset();
    return total;
}

long long GStreamSupport::CopyStream(GInStream& in, GOutStream& out)
{
    long long total = 0;
    GBuffer chunk;
    for (;;) {
        const int got = Got(in.Read(chunk, cChunkSize), chunk);
        if (got <= 0)
            break;
        if (got < chunk.GetLength())
            chunk.SetLength(got);
        total += out.Write(chunk);
    }
    return total;
}

bool GStreamSupport::StreamsAreEqual(GInStream& a, GInStream& b)
{
    // Each side keeps what it has read but not yet compared, so streams that
    // hand out the same bytes in different pieces still compare equal.
    GBuffer chunkA;
    GBuffer chunkB;
    int lengthA = 0;
    int lengthB = 0;
    int atA = 0;
    int atB = 0;
    bool endA = false;
    bool endB = false;
    for (;;) {
        if (atA == lengthA && !endA) {
            lengthA = std::max(0, Got(a.Read(chunkA, cChunkSize), chunkA));
            atA = 0;
            endA = lengthA == 0;
        }
        if (atB == lengthB && !endB) {
            lengthB = std::max(0, Got(b.Read(chunkB, cChunkSize), chunkB));
            atB = 0;
            endB = lengthB == 0;
        }
        if (endA || endB)
            return endA && endB;
        const int count = std::min(lengthA - atA, lengthB - atB);
        if (std::memcmp(chunkA.GetBytes() + atA, chunkB.GetBytes() + atB, static_cast<size_t>(count)) != 0)
            return false;
        atA += count;
        atB += count;
    }
}

bool GStreamSupport::StreamIsOfType(GInStream& stream, GTypeEnums::Types type)
{
    std::unique_ptr<GInStream> clone = CloneAtStart(stream);
    if (!clone)
        return false;
    Head head(*clone);
    return HasSignature(head, type);
}

GTypeEnums::Types GStreamSupport::GetStreamType(GInStream& stream)
{
    std::unique_ptr<GInStream> clone = CloneAtStart(stream);
    if (!clone)
        return GTypeEnums::cNotImplemented;
    Head head(*clone);
    if (head.Length() == 0)
        return GTypeEnums::cEmpty;
    head.EnsureNumberOfBytes(cHeadSize);

    // Fonts and CMaps come before PostScript, which they also look like.
    static const Types cOrder[] = {GTypeEnums::cPDF, GTypeEnums::cCMap, GTypeEnums::cMMType1,
        GTypeEnums::cWinType1, GTypeEnums::cPSType1, GTypeEnums::cType1MacSFNT,
        GTypeEnums::cTrueTypeCollection, GTypeEnums::cOpenTypeCFF, GTypeEnums::cTrueTypeMac, GTypeEnums::cEPS,
        GTypeEnums::cPostScript, GTypeEnums::cJPEG, GTypeEnums::cGIF, GTypeEnums::cTIFF, GTypeEnums::cBitmap,
        GTypeEnums::cICCProfile, GTypeEnums::cFontMetrics, GTypeEnums::cXML};
    for (Types type : cOrder) {
        if (type == GTypeEnums::cOpenTypeCFF) {
            // One test tells the three OpenType and TrueType kinds apart.
            const Types found = StreamIsOpenType(head);
            if (found != GTypeEnums::cNotImplemented)
                return found;
        } else if (HasSignature(head, type)) {
            return type;
        }
    }
    return GTypeEnums::cNotImplemented;
}

const GString& GStreamSupport::StreamTypeToGString(GTypeEnums::Types type)
{
    // The display names run from 7201 on; 7220 is an old kind no longer
    // detected.
    const int value = static_cast<int>(type);
    int id = 7100;
    if (value >= GTypeEnums::cNotImplemented && value <= GTypeEnums::cTrueTypeMac)
        id = 7201 + value;
    else if (value >= GTypeEnums::cICCProfile && value <= GTypeEnums::cXML)
        id = 7221 + (value - GTypeEnums::cICCProfile);
    return GStringPool::GetString(id);
}
