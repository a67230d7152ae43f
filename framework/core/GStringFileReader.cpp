#include "GStringFileReader.h"

#include "GStringPool.h"
#include "GStringPoolTable.h"

GStringFileReader::GStringFileReader(const GPathName& path)
    : GStringFileReaderBase(path)
    , fTable(nullptr)
{
}

GStringFileReader::~GStringFileReader() = default;

void GStringFileReader::HeaderParsed()
{
    // A language word that could not be read as text names no language: its
    // entries are dropped rather than filed under an empty code.
    fTable = fLanguage.IsEmpty() ? nullptr : GStringPool::GetTable(fLanguage);
}

void GStringFileReader::AddString(int id, const GString& text)
{
    if (fTable != nullptr)
        fTable->SetString(id, text, fEncoding);
}
