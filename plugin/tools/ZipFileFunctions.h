// ZipFileFunctions: the 64-bit file functions through which minizip reads
// and writes archives, over the platform's buffered archive file
// (PUNIXArchiveFile). The library's own functions expect a QIODevice; these
// take the zero-terminated native path that is handed to unzOpen2_64 or
// zipOpen2_64.
#pragma once

#include <cstddef>
#include <cstdint>

struct zlib_filefunc64_def_s;
class PUNIXArchiveFile;

class ZipFileFunctions {
public:
    // What the functions leave for their owner: the errno value of the last
    // open that failed, and the file open last (null once it is closed).
    struct State {
        int fOpenError = 0;
        PUNIXArchiveFile* fOpenFile = nullptr;
    };

    ZipFileFunctions() = delete;

    // Fills every function of the table; `state`, when given, must outlive
    // every file opened through the table.
    static void Fill(zlib_filefunc64_def_s& functions, State* state = nullptr);
};
