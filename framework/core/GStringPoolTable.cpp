/*
 * Keeps one language's texts in a dictionary keyed by id, each with its declared encoding;
 * SetString overwrites an existing text, while SetDefaultString only fills ids that have none.
 */
#include "GStringPoolTable.h"

void GStringPoolTable::SetString(int id, const GString& text, const GEncoding* encoding)
{
    fStrings.Put(id, Entry(text, encoding));
}

void GStringPoolTable::SetDefaultString(int id, const GString& text, const GEncoding* encoding)
{
    if (!fStrings.Contains(id))
        fStrings.Put(id, Entry(text, encoding));
}

const GStringPoolTable::Entry* GStringPoolTable::FindStringForID(int id) const
{
    return fStrings.GetPtr(id);
}

void GStringPoolTable::GetAllStrings(GDict<int, GString>& out) const
{
    // Emptied first, so only this table's ids come back.
    out.RemoveAll();
    for (const auto& entry : fStrings)
        out.Put(entry.Key(), entry.Value().first);
}
