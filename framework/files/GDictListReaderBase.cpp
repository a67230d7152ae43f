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
    return encoding == nullptr || dynamic_cast<const GUnicodeEncoding*>(encoding) != nullptr;
}

void GDictListReaderBase::ReadAll(GInStream& in, GBuffer& out, long long expected)
{
    constexpr int cBlock = 65536;
    out.SetLength(0);
    GWholeBlockInStream whole(in);
    // A large text is read in one piece where its length is known, and not
    // copied again and again as the buffer grows.
    const int first = expected > cBlock && expected < INT_MAX / 2 ? int(expected) + 1 : cBlock;
    if (whole.Read(out, first) <= 0) {
        out.SetLength(0);
        return;
    }
    GBuffer block;
    while (whole.Read(block, cBlock) > 0)
        out += block;
}
