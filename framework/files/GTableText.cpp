/*
 * Writes and reads the "#BEGINTABLE … #ENDTABLE" text of a string table. WriteTo and ReadFrom work
 * on text streams. ToString and FromString wrap them around an in-memory byte buffer in the UTF-16
 * encoding, so the string form carries the byte-order mark that the writer puts first.
 */
#include "GTableText.h"

#include "GBin2TextStream.h"
#include "GException.h"
#include "GMemoryInStream.h"
#include "GMemoryOutStream.h"
#include "GText2BinStream.h"
#include "GUnicodeEncoding.h"

namespace {

const char cBeginTable[] = "#BEGINTABLE";
const char cEndTable[] = "#ENDTABLE";


} // namespace

void GTableText::WriteTo(const GTable<GString>& table, GText2BinStream& out)
{
    out.Write(cBeginTable);
    out.WriteEOL();
    for (const GString& item : table) {
        out.WriteQuotedString(item);
        out.WriteEOL();
    }
    out.Write(cEndTable);
    out.WriteEOL();
}

bool GTableText::ReadFrom(GTable<GString>& table, GBin2TextStream& in)
{
    table.RemoveAll();
    GString word;
    in.ReadString(word);
    // Any other first word refuses the text and leaves the table empty, since it was emptied
    // above.
    if (word != GString(cBeginTable))
        return false;
    in.SkipWhitespace(true);
    GString item;
    GString rest;
    for (;;) {
        in.SkipWhitespace(false);
        // A line that does not start with a quoted string ends the items, and it must then be the
        // end marker.
        if (!in.ReadQuotedString(item))
            break;
        // Whatever follows an item on its line is dropped.
        in.ReadLine(rest);
        table.AddItem(item);
    }
    in.ReadString(word);
    if (word != GString(cEndTable))
        return false;
    in.ReadLine(rest);
    return true;
}

void GTableText::ToString(const GTable<GString>& table, GString& out)
{
    GBuffer bytes;
    {
        // The streams live only in this block, so they are gone before the bytes are turned back
        // into a string.
        GMemoryOutStream memory(bytes);
        GText2BinStream text(memory, GUnicodeEncoding::GetRequiredInstance());
        WriteTo(table, text);
    }
    // Not composed: the items come back as they were written.
    out.Set(bytes, GUnicodeEncoding::GetRequiredInstance(), false);
}

bool GTableText::FromString(GTable<GString>& table, const GString& text)
{
    const GBuffer bytes = text.GetBuffer(GUnicodeEncoding::GetRequiredInstance());
    GMemoryInStream memory(bytes);
    GBin2TextStream reader(memory, GUnicodeEncoding::GetRequiredInstance());
    return ReadFrom(table, reader);
}
