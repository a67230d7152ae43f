/*
 * Keeps the begin and end phrases and the state of the last read that the preferences readers
 * share, and gives them static helpers to open a file and to read a stream to its end.
 */
#include "GDictListReaderBase.h"

#include "GBuffer.h"
#include "GFileInStream.h"
#include "GFileSystem.h"
#include "GInStream.h"
#include "GPathName.h"
#include "GUnicodeEncoding.h"
#include "GWholeBlockInStream.h"

#include <climits>

GDictListReaderBase::GDictListReaderBase(const GString& beginPhrase, const GString& endPhrase)
    : fBeginPhrase(beginPhrase)
    , fEndPhrase(endPhrase)
    , fTextState(cTextNotRead)
{
}

GDictListReaderBase::~GDictListReaderBase() = default;

bool GDictListReaderBase::ValidBeginPhrase(const GString& word) const
{
    return word == fBeginPhrase;
}

bool GDictListReaderBase::ValidEndPhrase(const GString& word) const
{
    return word == fEndPhrase;
}

// On no file the result is null and `length` is 0; if taking the length throws, the new stream is
// deleted before the exception goes on.
GInStream* GDictListReaderBase::OpenFile(const GPathName& path, long long& length)
{
    length = 0;
    if (!GFileSystem::FileExists(path))
        return nullptr;
    GFileInStream* file = new GFileInStream(path);
    try {
        length = file->GetLength();
    } catch (...) {
        delete file;
        throw;
    }
    return file;
}

bool GDictListReaderBase::MayBeUTF16(const GEncoding* encoding)
{
    // A null encoding counts as possibly UTF-16, since a byte-order mark may still decide.
    return encoding == nullptr || dynamic_cast<const GUnicodeEncoding*>(encoding) != nullptr;
}

void GDictListReaderBase::ReadAll(GInStream& in, GBuffer& out, long long expected)
{
    constexpr int cBlock = 65536;
    out.SetLength(0);
    // Where the length is known, the text is read straight into its own
    // buffer in one piece, and not copied again as that buffer grows.
    if (expected > 0 && expected < INT_MAX / 2) {
        // A first read that yields nothing ends here with `out` empty, without trying the block
        // loop.
        if (in.Read(out, int(expected) + 1) <= 0) {
            out.SetLength(0);
            return;
        }
    }
    // The rest, or everything when the length is unknown or out of range, is appended in 64 KiB
    // blocks until a read yields nothing.
    GWholeBlockInStream whole(in);
    GBuffer block;
    while (whole.Read(block, cBlock) > 0)
        out += block;
}
