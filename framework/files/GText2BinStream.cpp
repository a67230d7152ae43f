/*
 * Converts strings into a chosen encoding and writes the bytes straight to a target output stream,
 * which the writer either borrows or owns. Both constructors run SetEncoding. It fixes the
 * encoding, using the platform encoding or else Mac Roman when none is given. It writes a UTF-16
 * byte-order mark when asked, and pre-encodes CR and LF so that WriteEOL only copies bytes.
 */
#include "GText2BinStream.h"

#include "GException.h"
#include "GMacRomanEncoding.h"
#include "GPlatformEncoding.h"
#include "GString.h"
#include "GStringSupport.h"
#include "GUnicodeEncoding.h"
#include "PSystem.h"

namespace {

GOutStream* RequireTarget(GOutStream* target)
{
    // Checked before the owning holder takes the pointer, so a null target fails at construction
    // rather than on the first write.
    if (target == nullptr)
        throw GSimpleException(cGeneralExceptionID);
    return target;
}

GEncoding* SystemEncoding()
{
    if (GEncoding* platform = GPlatformEncoding::GetInstance())
        return platform;
    if (GEncoding* macRoman = GMacRomanEncoding::GetInstance())
        return macRoman;
    throw GSimpleException(cGeneralExceptionID);
}

bool IsUTF16(const GEncoding* encoding)
{
    if (dynamic_cast<const GUnicodeEncoding*>(encoding) != nullptr)
        return true;
    const GUnicodeEncoding* unicode = GUnicodeEncoding::GetInstance();
    // An encoding that is not a GUnicodeEncoding object still counts as UTF-16 when its ASCII
    // description matches the Unicode encoding's.
    return unicode != nullptr && encoding->GetASCIIDescription() == unicode->GetASCIIDescription();
}

} // namespace

GText2BinStream::GText2BinStream(GOutStream& target, GEncoding* encoding)
    : fTarget(&target, false)
    , fNeedsCR(PSystem::GetLineEndingNeedsCR())
    , fNeedsLF(PSystem::GetLineEndingNeedsLF())
{
    SetEncoding(encoding, true);
}

GText2BinStream::GText2BinStream(GOutStream* target, GEncoding* encoding)
    : fTarget(RequireTarget(target), true)
    , fNeedsCR(PSystem::GetLineEndingNeedsCR())
    , fNeedsLF(PSystem::GetLineEndingNeedsLF())
{
    SetEncoding(encoding, true);
}

GText2BinStream::~GText2BinStream() = default;

void GText2BinStream::SetEncoding(GEncoding* encoding, bool writeByteOrderMark)
{
    fEncoding = encoding != nullptr ? encoding : SystemEncoding();
    if (writeByteOrderMark && IsUTF16(fEncoding.Get())) {
        static const unsigned char cLittleEndianMark[2] = {0xFF, 0xFE};
        static const unsigned char cBigEndianMark[2] = {0xFE, 0xFF};
        // The mark follows the machine's byte order: FF FE on a little-endian machine, FE FF
        // otherwise.
        const bool little = PSystem::GetMachineByteOrder() == PSystem::cLittleEndian;
        fTarget->Write(GBuffer(little ? cLittleEndianMark : cBigEndianMark, 2));
    }
    // Re-encoded on every change of encoding, because a line end takes two bytes in UTF-16 and one
    // in a one-byte encoding.
    GString("\r").GetBuffer(fCR, fEncoding.Get());
    GString("\n").GetBuffer(fLF, fEncoding.Get());
}

void GText2BinStream::WriteEOL()
{
    if (fNeedsCR)
        fTarget->Write(fCR);
    if (fNeedsLF)
        fTarget->Write(fLF);
}

void GText2BinStream::Write(const GString& text)
{
    GBuffer bytes;
    text.GetBuffer(bytes, fEncoding.Get());
    fTarget->Write(bytes);
}

void GText2BinStream::Write(const char* text)
{
    if (text != nullptr)
        Write(GString(text));
}

void GText2BinStream::WriteQuotedString(const GString& text)
{
    // The quotes are written on their own: an encoding that cuts the text
    // before a character it lacks must not take the closing quote with it,
    // or the reader would run on into the texts that follow.
    GString body(text);
    GStringSupport::ReplaceSpecialChars(body);
    const GString quote("\"");
    Write(quote);
    Write(body);
    Write(quote);
}

int GText2BinStream::Write(const GBuffer& data)
{
    return fTarget->Write(data);
}

void GText2BinStream::Flush()
{
    fTarget->Flush();
}
