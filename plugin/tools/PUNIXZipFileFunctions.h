// PUNIXZipFileFunctions: the 64-bit file functions through which minizip
// reads and writes archives, over POSIX descriptors. The library's own
// functions expect a QIODevice; these take the zero-terminated native path
// that is handed to unzOpen2_64 or zipOpen2_64.
#pragma once

struct zlib_filefunc64_def_s;

class PUNIXZipFileFunctions {
public:
    PUNIXZipFileFunctions() = delete;

    // Fills every function of the table; the opaque pointer is unused.
    static void Fill(zlib_filefunc64_def_s& functions);
};
