// GTableText: the text form of a table of strings.
//
//     #BEGINTABLE
//     "first item"
//     "second item"
//     #ENDTABLE
//
// one quoted string per line, each line ended by the platform line end. The
// items are quoted as GText2BinStream::WriteQuotedString does, so a line
// break inside an item comes back as the platform line end.
//
// Kept apart from GTable so that the containers do not depend on streams.
#pragma once

#include "GString.h"
#include "GTable.h"

class GBin2TextStream;
class GText2BinStream;

class GTableText {
public:
    GTableText() = delete;

    static void WriteTo(const GTable<GString>& table, GText2BinStream& out);
    // Empties the table, then reads the items of a table text. Reading stops
    // at the first line that is neither an item nor "#ENDTABLE"; the items
    // before it stay. Returns true only when the text was whole, from
    // "#BEGINTABLE" to "#ENDTABLE", so that a caller can refuse a damaged one.
    static bool ReadFrom(GTable<GString>& table, GBin2TextStream& in);

    // The text form in UTF-16 (beginning with the byte-order mark, as the
    // writer writes it).
    static void ToString(const GTable<GString>& table, GString& out);
    // Reads the text form out of a string, with or without the mark.
    static bool FromString(GTable<GString>& table, const GString& text);
};
