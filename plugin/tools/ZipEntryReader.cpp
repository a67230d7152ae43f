/*
 * Reads one archive entry after another straight from the archive file through
 * PUNIXArchiveFile::ReadAt, decrypting with a borrowed TraditionalCipher when one is given and
 * inflating deflated data through one raw zlib stream that is reset, not remade, for each entry.
 * Start records where the entry's bytes lie, how many there are and what they should come to. Read
 * then hands out data until the declared size is produced, keeping a running CRC-32 that
 * ReadWholeAndChecked compares at the end. Finish clears the per-entry state, and Start calls it
 * first, so the next entry can follow directly.
 */
#include "ZipEntryReader.h"

#include "PUNIXArchiveFile.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace Brevane {

namespace {

// Compressed data is read from the archive in blocks of this size: a big
// entry then costs few reads, and each goes straight into the buffer.
constexpr size_t cInputSize = 64 * 1024;

} // namespace

// ---- TraditionalCipher ----

TraditionalCipher::TraditionalCipher(const char* password)
    : fKeys {0x12345678u, 0x23456789u, 0x34567890u}
{
    const z_crc_t* table = get_crc_table();
    uint32_t k0 = fKeys[0];
    uint32_t k1 = fKeys[1];
    uint32_t k2 = fKeys[2];
    // An empty password leaves the keys at their starting values.
    for (const char* c = password; *c != '\0'; ++c) {
        k0 = table[(k0 ^ static_cast<unsigned char>(*c)) & 0xFF] ^ (k0 >> 8);
        k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
        k2 = table[(k2 ^ (k1 >> 24)) & 0xFF] ^ (k2 >> 8);
    }
    fKeys[0] = k0;
    fKeys[1] = k1;
    fKeys[2] = k2;
}

TraditionalCipher::~TraditionalCipher()
{
    // The keys stand for the password.
    volatile uint32_t* keys = fKeys;
    // The stores go through a volatile pointer so the compiler cannot drop them as dead, even
    // though the object ends right after.
    keys[0] = keys[1] = keys[2] = 0;
}

void TraditionalCipher::Decrypt(unsigned char* bytes, size_t size)
{
    // The keys stay in registers. Each byte depends on the one before,
    // through both table look-ups: whatever does not wait for the newest
    // keys (the cipher byte into the first key, the second key's own
    // product) is worked out beside that chain, which keeps it short.
    const z_crc_t* const table = get_crc_table();
    uint32_t k0 = fKeys[0];
    uint32_t k1 = fKeys[1];
    uint32_t k2 = fKeys[2];
    // The keystream byte depends only on k2. k1 = (k1 + (k0 & 0xFF)) * 134775813 + 1 is split into
    // k1Product, which can be worked out ahead, plus the part that waits for the new k0. Modulo
    // 2^32 both forms give the same value.
    for (size_t i = 0; i < size; ++i) {
        const unsigned char cipher = bytes[i];
        const uint32_t k0Cipher = k0 ^ cipher;
        const uint32_t k1Product = k1 * 134775813u + 1;
        // The cast below keeps the low byte. For example, when the low 16 bits of k2 are 0: t = 2,
        // t ^ 1 = 3, and 6 >> 8 gives a stream byte of 0.
        const uint32_t t = (k2 & 0xFFFF) | 2;
        const uint32_t stream = (t * (t ^ 1)) >> 8;
        bytes[i] = static_cast<unsigned char>(cipher ^ stream);
        // k0Cipher ^ stream equals k0 ^ plain byte, so k0 takes in the decrypted byte, just as the
        // constructor takes in password bytes.
        k0 = static_cast<uint32_t>(table[(k0Cipher ^ stream) & 0xFF]) ^ (k0 >> 8);
        k1 = k1Product + (k0 & 0xFF) * 134775813u;
        k2 = static_cast<uint32_t>(table[(k2 ^ (k1 >> 24)) & 0xFF]) ^ (k2 >> 8);
    }
    // The keys are stored back so the next call carries on the same stream: the header first, then
    // the data blocks in file order.
    fKeys[0] = k0;
    fKeys[1] = k1;
    fKeys[2] = k2;
}

unsigned char TraditionalCipher::DecryptHeader(const unsigned char* header)
{
    // Only a copy is decrypted, so the caller's header is unchanged. The keys still advance past
    // all 12 bytes, so the data that follows decrypts from the right point.
    unsigned char copy[cHeaderSize];
    std::memcpy(copy, header, cHeaderSize);
    Decrypt(copy, cHeaderSize);
    return copy[cHeaderSize - 1];
}

// ---- ZipEntryReader ----

struct ZipEntryReader::Inflater {
    z_stream fStream {};
    bool fReady = false;

    ~Inflater()
    {
        // fReady makes sure a stream that never initialised is not ended.
        if (fReady)
            inflateEnd(&fStream);
    }
    // A raw deflate stream, made once and reset for every entry after.
    bool Reset()
    {
        // Resetting keeps the stream's allocated window for the next entry.
        if (fReady)
            return inflateReset(&fStream) == Z_OK;
        fStream = z_stream {};
        // Negative window bits select raw deflate data, with no zlib header or trailer around it.
        fReady = inflateInit2(&fStream, -MAX_WBITS) == Z_OK;
        return fReady;
    }
};

ZipEntryReader::ZipEntryReader()
    : fInflater(new Inflater)
{
}

ZipEntryReader::~ZipEntryReader() = default;

bool ZipEntryReader::Start(PUNIXArchiveFile& file, int64_t dataStart, uint64_t storedSize, uint64_t size,
                           uint32_t crc, int method, TraditionalCipher* cipher)
{
    // Finish runs first, so a failed Start leaves fFile null and later Reads return -1 rather than
    // reading an earlier entry.
    Finish();
    if (!Handles(method) || dataStart < 0)
        return false;
    if (method == cMethodDeflated) {
        if (!fInflater->Reset())
            return false;
        // The input buffer is sized once and reused. Stored entries never use it.
        if (fInput.size() != cInputSize)
            fInput.resize(cInputSize);
        fInflater->fStream.next_in = fInput.data();
        // With no input pending, the first Read fetches the first block.
        fInflater->fStream.avail_in = 0;
    }
    fFile = &file;
    fCipher = cipher;
    fMethod = method;
    fPosition = dataStart;
    fStoredLeft = storedSize;
    fSize = size;
    fExpectedCrc = crc;
    return true;
}

void ZipEntryReader::Finish()
{
    fFile = nullptr;
    fCipher = nullptr;
    fStoredLeft = 0;
    fSize = 0;
    fProduced = 0;
    fCrc = 0;
    fEnded = false;
    fFailed = false;
}

bool ZipEntryReader::FillInput()
{
    // The last block may be short. For a stored size of 70000, the first fill takes 65536 bytes
    // and the second takes 4464.
    const size_t count = static_cast<size_t>(std::min<uint64_t>(fStoredLeft, fInput.size()));
    // A short read is treated the same as a read error.
    if (fFile->ReadAt(fPosition, fInput.data(), count) != count)
        return false;
    // Blocks are read in file order, so the cipher's keys advance in step with the data.
    if (fCipher != nullptr)
        fCipher->Decrypt(fInput.data(), count);
    fPosition += static_cast<int64_t>(count);
    fStoredLeft -= count;
    fInflater->fStream.next_in = fInput.data();
    fInflater->fStream.avail_in = static_cast<uInt>(count);
    return true;
}

int ZipEntryReader::Read(char* to, int capacity)
{
    if (fFile == nullptr || fFailed)
        return -1;
    // Output stops at the declared size even when the stream holds more data.
    if (fEnded || capacity <= 0 || fProduced >= fSize)
        return 0;
    // For example, with a capacity of 4096, a size of 10000 and 8000 bytes already produced,
    // wanted is 2000.
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(capacity), fSize - fProduced));
    auto* const out = reinterpret_cast<unsigned char*>(to);
    size_t got = 0;
    if (fMethod == cMethodStored) {
        // Stored data is read (and decrypted) right where it is wanted.
        const size_t count = static_cast<size_t>(std::min<uint64_t>(wanted, fStoredLeft));
        if (count > 0 && fFile->ReadAt(fPosition, out, count) != count) {
            fFailed = true;
            return -1;
        }
        if (fCipher != nullptr)
            fCipher->Decrypt(out, count);
        fPosition += static_cast<int64_t>(count);
        fStoredLeft -= count;
        got = count;
        // A count of 0 means the stored bytes ran out before the declared size was reached.
        fEnded = count == 0;
    } else {
        z_stream& stream = fInflater->fStream;
        stream.next_out = out;
        stream.avail_out = static_cast<uInt>(wanted);
        while (stream.avail_out > 0) {
            if (stream.avail_in == 0) {
                // Once no input is left in the buffer or the file, later Reads return 0, and
                // ReadWholeAndChecked fails because fProduced stays below fSize.
                if (fStoredLeft == 0) {
                    // The data ends short of its size.
                    fEnded = true;
                    break;
                }
                if (!FillInput()) {
                    fFailed = true;
                    return -1;
                }
            }
            const int result = inflate(&stream, Z_SYNC_FLUSH);
            if (result == Z_STREAM_END) {
                fEnded = true;
                break;
            }
            // Z_BUF_ERROR with empty input only means inflate wants more input, which the loop
            // fetches. Any other result is damaged data.
            if (result != Z_OK && !(result == Z_BUF_ERROR && stream.avail_in == 0)) {
                fFailed = true;
                return -1;
            }
        }
        got = wanted - stream.avail_out;
    }
    // The checksum covers exactly the bytes handed to the caller.
    fCrc = static_cast<uint32_t>(crc32_z(fCrc, out, got));
    fProduced += got;
    return static_cast<int>(got);
}

bool ZipEntryReader::ReadWholeAndChecked() const
{
    return fFile != nullptr && !fFailed && fProduced == fSize && fCrc == fExpectedCrc;
}

} // namespace Brevane
