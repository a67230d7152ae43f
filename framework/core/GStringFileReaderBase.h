// GStringFileReaderBase: the parser of string files (".lng"), the text files
// that carry translations of the string pool.
//
// A file holds tables. Each opens with the word "StringTable", its language
// word and the name of the encoding its texts are in, and lists entries of
// the form `String <id> "text"` (the id "Next," meaning the previous id plus
// one), with further quoted lines joined to the text. Comments ("//", "/* */")
// and the conditional directives "#ifdef", "#ifndef" and "#endif" may stand
// between entries; any other word ends the table, and text between tables is
// ignored. The file's own encoding comes from its byte-order mark (else the
// platform's 8-bit encoding); after each table header the texts are read in
// the encoding the header names.
//
// String files are written by hand, so malformed content never raises: the
// table (or the parse) simply ends there. Only failures to open or read the
// file are thrown.
//
// A subclass decides what happens to the entries (AddString) and may change
// any of the hooks. A reader object serves one parse.
#pragma once

#include "GPathName.h"
#include "GString.h"
#include "GTable.h"

class GBin2TextStream;
class GEncoding;
class GInStream;

class GStringFileReaderBase {
public:
    explicit GStringFileReaderBase(const GPathName& path);
    GStringFileReaderBase(const GStringFileReaderBase&) = delete;
    GStringFileReaderBase& operator=(const GStringFileReaderBase&) = delete;
    virtual ~GStringFileReaderBase();

    // Parses the whole file; errors of opening or reading it pass out.
    void ParseStringFile();
    // Parses text that is already at hand, read from its start as the file
    // would be.
    void ParseStringStream(GInStream& source);

    // The language of the last table header read (after correction); empty
    // when there was none.
    const GString& GetLanguageID() const { return fLanguage; }
    const GPathName& GetPath() const { return fPath; }

    // Skips a conditional block whose opening directive was just read: only
    // the first word of each line counts, nesting included. Ends quietly at
    // the end of the data.
    void SkipTillEndIf(GBin2TextStream& stream);

    // The block size of the buffer the file is read through.
    static constexpr int cReadBlockSize = 524288;

protected:
    // Adds the platform's own name ("EA_OS_MACOSX", "EA_OS_LINUX", "WIN")
    // to the defines, once.
    virtual void InitializeDefines();
    // Turns the long language words ("English", ...) into language codes.
    virtual void CorrectLanguage();
    // A word in a table body that is not "String": true when it was a
    // comment or a directive and the table goes on.
    virtual bool ProcessSpecialToken(const GString& token, GBin2TextStream& stream);
    virtual bool ProcessPragmas(const GString& token, GBin2TextStream& stream);
    virtual bool ProcessDefines(const GString& token, GBin2TextStream& stream);
    virtual void InitializeParser();
    virtual void FinalizeParser();
    // After a table header: fLanguage and fEncoding describe the new table.
    virtual void HeaderParsed();
    virtual void AddString(int id, const GString& text) = 0;

    GPathName fPath;
    GTable<GString> fDefines;
    GString fLanguage;
    // As the header names it; null for a name that is not known.
    GEncoding* fEncoding;

private:
    void Parse(GBin2TextStream& stream);
    // The entry after the word "String".
    void ParseEntry(GBin2TextStream& stream, int& counter);
};
