// GStringPoolTable: the texts of one language, by string id.
//
// Each text is kept with the encoding its source declared (null when the
// source named an encoding that is not known); the text itself stays in the
// bytes of its source.
#pragma once

#include "GDict.h"
#include "GPair.h"
#include "GString.h"

class GEncoding;

class GStringPoolTable {
public:
    using Entry = GPair<GString, const GEncoding*>;

    GStringPoolTable() = default;
    GStringPoolTable(const GStringPoolTable&) = delete;
    GStringPoolTable& operator=(const GStringPoolTable&) = delete;

    // Replaces any text of the id.
    void SetString(int id, const GString& text, const GEncoding* encoding);
    // Only when the id has no text yet: an existing text stays.
    void SetDefaultString(int id, const GString& text, const GEncoding* encoding);
    // The stored text and encoding, or null. Valid until the table changes.
    const Entry* FindStringForID(int id) const;
    // Empties `out`, then adds every id with its text.
    void GetAllStrings(GDict<int, GString>& out) const;
    int GetCount() const { return fStrings.GetCount(); }

private:
    GDict<int, Entry> fStrings;
};
