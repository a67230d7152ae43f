// GStringFileReader: reads a string file into the string pool.
//
// Every table of the file fills the pool table of the language its header
// names (created when missing), whatever language the caller was after; a
// text from a file always replaces what the pool held for its id.
#pragma once

#include "GStringFileReaderBase.h"

class GStringPoolTable;

class GStringFileReader : public GStringFileReaderBase {
public:
    explicit GStringFileReader(const GPathName& path);
    ~GStringFileReader() override;

protected:
    void HeaderParsed() override;
    void AddString(int id, const GString& text) override;

private:
    // Owned by the pool; null while no usable header was read.
    GStringPoolTable* fTable;
};
