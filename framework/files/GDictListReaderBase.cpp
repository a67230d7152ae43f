#include "GDictListReaderBase.h"

#include "GFileInStream.h"
#include "GFileSystem.h"
#include "GInStream.h"
#include "GPathName.h"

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

GInStream* GDictListReaderBase::OpenFile(const GPathName& path)
{
    if (!GFileSystem::FileExists(path))
        return nullptr;
    return new GFileInStream(path);
}
