// PMacFileSystemImp: the macOS file system beneath the framework's
// file-system facade; a class of static operations.
//
// Platform requests report their outcome as classic Mac result codes (16-bit
// values carried in an int, 0 for success). CheckForErrors turns every other
// code into the framework exception of the macOS error map, so that each
// file-system failure has a localisable text.
#pragma once

#include <cstdint>

class PMacFileSystemImp {
public:
    PMacFileSystemImp() = delete;

    // The result codes the Foundation layer produces.
    enum : int {
        cNoError = 0,
        cIOError = -36, // the platform refused to create a file
        cBadNameError = -37, // no platform string or file URL for a path
        cFileNotFoundError = -43, // not there, of another kind, or a broken alias
        cDuplicateFileError = -48, // something is there already
        cBadMoveError = -122, // a move did not leave the item at its destination
        cAccessDeniedError = -5000, // a refused removal; a path that cannot be reached
    };

    enum : int32_t {
        cFileNotFoundExceptionID = 40010,
        cDuplicateFileExceptionID = 40015,
        cAccessDeniedExceptionID = 40064,
    };

    // Returns for 0. A code of the error map throws GSimpleException with the
    // map's id (-43 gives 40010, -5000 gives 40064); any other code, positive
    // ones included, throws a plain GException 2450.
    static void CheckForErrors(int code);
};
