#include "GStringFileReaderBase.h"

#include "GASCIIEncoding.h"
#include "GBin2TextStream.h"
#include "GBufferedInStreamDecorator.h"
#include "GFileInStream.h"
#include "GStringPoolSupport.h"
#include "GUnicodeEncoding.h"
#include "GWholeBlockInStream.h"
#include "PSystem.h"

#include <cstring>

namespace {

// Words are compared as UTF-16 units, whatever the file's encoding.
GBuffer UnitsOf(const GString& word)
{
    GBuffer units;
    if (!word.IsEmpty())
        word.GetBuffer(units, GUnicodeEncoding::GetInstance());
    return units;
}

int UnitCount(const GBuffer& units)
{
    return units.GetLength() / 2;
}

unsigned short UnitAt(const GBuffer& units, int index)
{
    unsigned short unit;
    std::memcpy(&unit, units.GetBytes() + 2 * index, 2);
    return unit;
}

bool BeginsWith(const GBuffer& units, const char* ascii)
{
    const int n = static_cast<int>(std::strlen(ascii));
    if (UnitCount(units) < n)
        return false;
    for (int i = 0; i < n; ++i) {
        if (UnitAt(units, i) != static_cast<unsigned char>(ascii[i]))
            return false;
    }
    return true;
}

bool Equals(const GBuffer& units, const char* ascii)
{
    return UnitCount(units) == static_cast<int>(std::strlen(ascii)) && BeginsWith(units, ascii);
}

bool IsWord(const GString& word, const char* ascii)
{
    return Equals(UnitsOf(word), ascii);
}

// Where "*/" ends in the word's own encoded form (bytes, or 16-bit units in
// machine order for a wide stream), as a byte offset; -1 when absent. '*'
// and '/' never occur inside a multi-byte character of the 8-bit encodings
// in use, so a byte search is safe there.
int EndOfCommentClose(const GString& word, int width)
{
    const GBuffer& bytes = word.GetEncodedBuffer();
    const int count = bytes.GetLength() / width;
    for (int i = 0; i + 1 < count; ++i) {
        unsigned short first;
        unsigned short second;
        if (width == 2) {
            std::memcpy(&first, bytes.GetBytes() + 2 * i, 2);
            std::memcpy(&second, bytes.GetBytes() + 2 * i + 2, 2);
        } else {
            first = bytes.GetBytes()[i];
            second = bytes.GetBytes()[i + 1];
        }
        if (first == '*' && second == '/')
            return (i + 2) * width;
    }
    return -1;
}

void DropRestOfLine(GBin2TextStream& stream)
{
    GString rest;
    stream.ReadLine(rest);
}

} // namespace

GStringFileReaderBase::GStringFileReaderBase(const GPathName& path)
    : fPath(path)
    , fEncoding(nullptr)
{
}

GStringFileReaderBase::~GStringFileReaderBase() = default;

void GStringFileReaderBase::ParseStringFile()
{
    GFileInStream file(fPath);
    ParseStringStream(file);
}

void GStringFileReaderBase::ParseStringStream(GInStream& source)
{
    InitializeParser();
    InitializeDefines();
    // The parser steps back over what it read, as far as the decorator's
    // block reaches: a source handing out short reads (a pipe) must not cut
    // the blocks short.
    GWholeBlockInStream whole(source);
    GBufferedInStreamDecorator buffered(whole, cReadBlockSize);
    GBin2TextStream stream(buffered, nullptr);
    Parse(stream);
    FinalizeParser();
}

void GStringFileReaderBase::Parse(GBin2TextStream& stream)
{
    GString word;
    for (;;) {
        // Outside tables only "StringTable" counts.
        bool found = false;
        while (stream.ReadString(word)) {
            if (IsWord(word, "StringTable")) {
                found = true;
                break;
            }
        }
        if (!found)
            return;

        // A header cut short by the end of the data opens no table.
        if (!stream.ReadString(fLanguage))
            return;
        CorrectLanguage();
        GString encodingName;
        if (!stream.ReadString(encodingName))
            return;
        fEncoding = const_cast<GEncoding*>(
            GStringPoolSupport::GetEncoding(encodingName.GetBuffer(GASCIIEncoding::GetInstance())));
        stream.SetEncoding(fEncoding);
        DropRestOfLine(stream);
        HeaderParsed();
        int counter = 0;

        for (;;) {
            if (!stream.ReadString(word))
                return;
            if (IsWord(word, "String")) {
                ParseEntry(stream, counter);
                continue;
            }
            if (!ProcessSpecialToken(word, stream))
                break;
        }
    }
}

void GStringFileReaderBase::ParseEntry(GBin2TextStream& stream, int& counter)
{
    GString idWord;
    if (!stream.ReadString(idWord))
        return;
    if (IsWord(idWord, "Next,")) {
        // Unsigned, so that a step past the largest id wraps instead of
        // overflowing.
        counter = static_cast<int>(static_cast<unsigned int>(counter) + 1u);
    } else {
        counter = idWord.GetBuffer(GASCIIEncoding::GetInstance()).GetInt32();
    }

    // The pieces share the stream's encoding: they are joined as bytes, so
    // the text stays in the file's own encoding.
    GBuffer bytes;
    GString piece;
    for (;;) {
        stream.SkipWhitespace(false);
        if (!stream.ReadQuotedString(piece))
            break;
        const GBuffer& pieceBytes = piece.GetEncodedBuffer();
        bytes.AppendByteArray(pieceBytes.GetBytes(), pieceBytes.GetLength());
        DropRestOfLine(stream);
    }
    AddString(counter, GString(bytes, stream.GetEncoding(), true));
}

void GStringFileReaderBase::SkipTillEndIf(GBin2TextStream& stream)
{
    int depth = 1;
    GString word;
    while (depth > 0) {
        stream.SkipWhitespace(true);
        if (!stream.ReadString(word))
            return;
        const GBuffer units = UnitsOf(word);
        if (Equals(units, "#ifdef") || Equals(units, "#ifndef"))
            ++depth;
        else if (Equals(units, "#endif"))
            --depth;
        DropRestOfLine(stream);
    }
}

// ---- Hooks ----

void GStringFileReaderBase::InitializeDefines()
{
    const char* name = nullptr;
    switch (PSystem::GetPlatformCode()) {
    case 0:
        name = "EA_OS_MACOSX";
        break;
    case 1:
        name = "EA_OS_LINUX";
        break;
    case 2:
        name = "WIN";
        break;
    default:
        return;
    }
    const GString define(name);
    if (fDefines.FindItem(define) < 0)
        fDefines.AddItem(define);
}

void GStringFileReaderBase::CorrectLanguage()
{
    static const char* const cCorrections[][2] = {
        {"English", "enUS"},
        {"French", "frFR"},
        {"German", "deDE"},
        {"Spanish", "esES"},
        {"\"Neutral\"", "Neutral"},
    };
    const GBuffer units = UnitsOf(fLanguage);
    for (const auto& correction : cCorrections) {
        if (Equals(units, correction[0])) {
            fLanguage = GString(correction[1]);
            return;
        }
    }
}

bool GStringFileReaderBase::ProcessSpecialToken(const GString& token, GBin2TextStream& stream)
{
    const GBuffer units = UnitsOf(token);
    if (UnitCount(units) < 2)
        return false;
    if (UnitAt(units, 0) == '#')
        return ProcessDefines(token, stream) || ProcessPragmas(token, stream);
    if (BeginsWith(units, "//")) {
        DropRestOfLine(stream);
        return true;
    }
    if (BeginsWith(units, "/*")) {
        GString word;
        while (stream.ReadString(word)) {
            const int end = EndOfCommentClose(word, stream.GetCharacterWidth());
            if (end < 0)
                continue;
            // What follows "*/" in the same word is text of the file again.
            const int rest = word.GetEncodedBuffer().GetLength() - end;
            if (rest > 0)
                stream.Unread(rest);
            return true;
        }
        return false;
    }
    return false;
}

bool GStringFileReaderBase::ProcessPragmas(const GString& /*token*/, GBin2TextStream& /*stream*/)
{
    return false;
}

bool GStringFileReaderBase::ProcessDefines(const GString& token, GBin2TextStream& stream)
{
    const GBuffer units = UnitsOf(token);
    if (Equals(units, "#endif")) {
        DropRestOfLine(stream);
        return true;
    }
    const bool ifdef = Equals(units, "#ifdef");
    if (!ifdef && !Equals(units, "#ifndef"))
        return false;
    GString name;
    stream.ReadString(name);
    const bool defined = !name.IsEmpty() && fDefines.FindItem(name) >= 0;
    if (defined == ifdef)
        DropRestOfLine(stream);
    else
        SkipTillEndIf(stream);
    return true;
}

void GStringFileReaderBase::InitializeParser()
{
}

void GStringFileReaderBase::FinalizeParser()
{
}

void GStringFileReaderBase::HeaderParsed()
{
}
