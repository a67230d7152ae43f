// ZipEntryReader: reads the data of one archive entry after another straight
// from the archive file, for entries stored or deflated: the traditional
// decryption, the inflation and the checksum done here, with one inflate
// state and one input buffer kept for every entry of a walk.
//
// The library (minizip) would make and free an inflate state, its window
// and a read buffer for every entry, decrypt byte by byte through memory,
// and copy each block once more; for an archive of many small files that
// is a good part of the time. The library still finds the entry and checks
// its local header; this reads what lies after it.
//
// Reads end at the declared size, as the library's do; data that ends short
// of it ends the reads early (the caller compares the total with the size).
// The checksum is compared once every declared byte was read. Nothing
// throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class PUNIXArchiveFile;

namespace Brevane {

// The traditional (ZipCrypto) cipher's keys, by the published key schedule.
class TraditionalCipher {
public:
    static constexpr int cHeaderSize = 12;

    // Starts the keys from a zero-terminated password.
    explicit TraditionalCipher(const char* password);
    ~TraditionalCipher();
    TraditionalCipher(const TraditionalCipher&) = delete;
    TraditionalCipher& operator=(const TraditionalCipher&) = delete;

    // Decrypts `size` bytes in place, going on from where the last call
    // stopped.
    void Decrypt(unsigned char* bytes, size_t size);
    // Decrypts the 12-byte encryption header (in a copy) and gives its last
    // byte, which is to match the entry's check byte.
    unsigned char DecryptHeader(const unsigned char* header);

private:
    uint32_t fKeys[3];
};

class ZipEntryReader {
public:
    static constexpr int cMethodStored = 0;
    static constexpr int cMethodDeflated = 8;

    ZipEntryReader();
    ~ZipEntryReader();
    ZipEntryReader(const ZipEntryReader&) = delete;
    ZipEntryReader& operator=(const ZipEntryReader&) = delete;

    // Whether entries of this compression method are read here.
    static bool Handles(int method) { return method == cMethodStored || method == cMethodDeflated; }

    // Starts an entry: `storedSize` bytes at `dataStart` in `file` (after
    // any encryption header), `size` bytes once decompressed, whose
    // checksum is `crc`. `cipher`, when given, is the one whose keys have
    // just taken the entry's encryption header; it must outlive the reads.
    // False when the inflate state cannot be made.
    bool Start(PUNIXArchiveFile& file, int64_t dataStart, uint64_t storedSize, uint64_t size, uint32_t crc,
               int method, TraditionalCipher* cipher);
    // Reads up to `capacity` bytes of data: the count, 0 at the end (or
    // where the data ends early), negative when the archive cannot be read
    // or the data is damaged.
    int Read(char* to, int capacity);
    // Whether every declared byte was read and the checksum matched.
    bool ReadWholeAndChecked() const;
    // Ends the entry; the next Start begins another.
    void Finish();

private:
    // Fills the input from the archive; false when it cannot be read.
    bool FillInput();

    struct Inflater;
    std::unique_ptr<Inflater> fInflater;
    std::vector<unsigned char> fInput;
    PUNIXArchiveFile* fFile = nullptr;
    TraditionalCipher* fCipher = nullptr;
    int fMethod = cMethodStored;
    int64_t fPosition = 0;
    uint64_t fStoredLeft = 0;
    uint64_t fSize = 0;
    uint64_t fProduced = 0;
    uint32_t fExpectedCrc = 0;
    uint32_t fCrc = 0;
    bool fEnded = false;
    bool fFailed = false;
};

} // namespace Brevane
