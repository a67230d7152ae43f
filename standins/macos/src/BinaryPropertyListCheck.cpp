/*
 * Checks a binary property list held in a string before any reader builds it. ReadTrailer fixes
 * the offset table, the sizes of offsets and references, and the top object. Passes then walks
 * down from the top with an explicit stack of open containers: Enter looks at each object when it
 * is first reached, AddToTop folds a finished child's counts into the innermost open container,
 * and Close finishes a container and hands its totals up. A memo per object records whether it is
 * new, open or done, with its totals, so an object referred to again is added from the memo and
 * not walked again.
 */
#include "BinaryPropertyListCheck.h"

#include "PropertyListBounds.h"

#include <algorithm>
#include <cstring>

namespace {

// The binary form: "bplist00", the objects, a table of their offsets and a
// trailer of 32 bytes (sizes of offsets and references, the number of
// objects, the top object, where the table starts).
const uint64_t cHeaderSize = 8;
const uint64_t cTrailerSize = 32;
const int cTypeInteger = 0x1;
const int cTypeData = 0x4;
const int cTypeAscii = 0x5;
const int cTypeUtf16 = 0x6;
const int cTypeArray = 0xA;
const int cTypeSet = 0xC;
const int cTypeDict = 0xD;

} // namespace

BinaryPropertyListCheck::BinaryPropertyListCheck(const std::string& data)
    : fData(data)
{
}

bool BinaryPropertyListCheck::Passes()
{
    if (!ReadTrailer())
        return false;
    // One memo per object. ReadTrailer bounded fObjectCount by the table's room in the data, so
    // this allocation never outgrows the data.
    fMemo.assign(static_cast<size_t>(fObjectCount), Memo());
    fOpen.clear();
    // Enter refuses to push past cMaxNesting, so with this reservation no push reallocates, and
    // the `container` reference below stays valid while Enter runs.
    fOpen.reserve(static_cast<size_t>(nsplist::cMaxNesting));
    if (!Enter(fTop))
        return false;
    while (!fOpen.empty()) {
        Open& container = fOpen.back();
        // Every reference has been followed, so the container is finished.
        if (container.fNext == container.fRefs) {
            if (!Close())
                return false;
            continue;
        }
        uint64_t ref = 0;
        // Each reference is an fRefSize-byte big-endian index, read in place from the container's
        // bytes; an index past the object count fails.
        if (!BigEndian(container.fRefsAt + container.fNext * fRefSize, fRefSize, ref) || ref >= fObjectCount)
            return false;
        // Advanced before Enter, which may push another container on top of this one.
        ++container.fNext;
        const State state = fMemo[static_cast<size_t>(ref)].fState;
        // The reader would follow a cycle until it noticed; it is no list.
        if (state == State::Open)
            return false;
        if (!(state == State::Done ? AddToTop(Recalled(ref)) : Enter(ref)))
            return false;
    }
    return true;
}

bool BinaryPropertyListCheck::ReadTrailer()
{
    const uint64_t size = fData.size();
    if (size < cHeaderSize + cTrailerSize)
        return false;
    fEnd = size - cTrailerSize;
    // In the trailer, bytes 6 and 7 give the sizes of offsets and references, and bytes 8, 16 and
    // 24 begin the 8-byte object count, top object and table offset.
    fOffsetSize = static_cast<uint64_t>(Byte(fEnd + 6));
    fRefSize = static_cast<uint64_t>(Byte(fEnd + 7));
    if (fOffsetSize < 1 || fOffsetSize > 8 || fRefSize < 1 || fRefSize > 8
        || !BigEndian(fEnd + 8, 8, fObjectCount) || !BigEndian(fEnd + 16, 8, fTop)
        || !BigEndian(fEnd + 24, 8, fTable))
        return false;
    // The table must lie between the header and the trailer, with room for one offset per object;
    // dividing avoids overflow. Example: 100 bytes of data put fEnd at 68, and a table at 60 with
    // 2-byte offsets has room for 4 objects.
    return fTable >= cHeaderSize && fTable <= fEnd && fObjectCount <= (fEnd - fTable) / fOffsetSize
        && fTop < fObjectCount;
}

bool BinaryPropertyListCheck::Enter(uint64_t object)
{
    uint64_t at = 0;
    // An object must start after the header and before the trailer; the Byte(at) below relies on
    // this.
    if (!BigEndian(fTable + object * fOffsetSize, fOffsetSize, at) || at < cHeaderSize || at >= fEnd)
        return false;
    const int type = Byte(at) >> 4;
    Made made;
    made.fObjects = 1;
    if (type == cTypeArray || type == cTypeSet || type == cTypeDict) {
        uint64_t count = 0;
        // Count moves `at` past the marker and any count integer, so `at` then points to the first
        // reference.
        if (!Count(at, count))
            return false;
        // A dictionary refers to its keys, then to its values.
        const uint64_t refsEach = type == cTypeDict ? 2 : 1;
        // All references must fit before the trailer; the division keeps a huge count from
        // overflowing.
        if (count > (fEnd - at) / (refsEach * fRefSize) || fOpen.size() >= nsplist::cMaxNesting)
            return false;
        Open container;
        container.fObject = object;
        container.fRefsAt = at;
        container.fRefs = refsEach * count;
        fOpen.push_back(container);
        // Not memoised until Close, when its totals are known; meanwhile the Open state lets
        // Passes reject a reference back to it.
        fMemo[static_cast<size_t>(object)].fState = State::Open;
        return true;
    }
    if (type == cTypeAscii || type == cTypeUtf16 || type == cTypeData) {
        uint64_t count = 0;
        if (!Count(at, count))
            return false;
        // A UTF-16 count is in two-byte units, so its bytes are twice the count.
        const uint64_t unit = type == cTypeUtf16 ? 2 : 1;
        if (count > (fEnd - at) / unit)
            return false;
        made.fTextBytes = unit * count;
        if (type == cTypeAscii && std::memchr(fData.data() + at, '\0', static_cast<size_t>(count)))
            return false;
        if (type == cTypeUtf16) {
            // Only a pair of zero bytes, a whole NUL unit, fails; a zero byte within a unit is
            // allowed.
            for (uint64_t index = 0; index < count; ++index) {
                if (Byte(at + 2 * index) == 0 && Byte(at + 2 * index + 1) == 0)
                    return false;
            }
        }
        if (made.fTextBytes > nsplist::cMaxTextBytes)
            return false;
    }
    // A leaf of any other type, such as an integer, counts as one object with no text.
    if (!Memoise(object, made))
        return false;
    return fOpen.empty() || AddToTop(made);
}

bool BinaryPropertyListCheck::AddToTop(const Made& child)
{
    // Example: with three containers open, a child container of nesting 2 would lie 5 levels deep.
    Made& below = fOpen.back().fBelow;
    // The child lies inside every container open now.
    if (fOpen.size() + child.fNesting > nsplist::cMaxNesting)
        return false;
    below.fNesting = std::max(below.fNesting, child.fNesting);
    below.fObjects += child.fObjects;
    below.fTextBytes += child.fTextBytes;
    return below.fObjects <= nsplist::cMaxObjects && below.fTextBytes <= nsplist::cMaxTextBytes;
}

bool BinaryPropertyListCheck::Close()
{
    // Copied, because pop_back ends the element.
    const Open closed = fOpen.back();
    fOpen.pop_back();
    Made made = closed.fBelow;
    // The container adds one level and counts itself as one object on top of what lies below it.
    made.fNesting += 1;
    made.fObjects += 1;
    if (made.fObjects > nsplist::cMaxObjects || !Memoise(closed.fObject, made))
        return false;
    return fOpen.empty() || AddToTop(made);
}

bool BinaryPropertyListCheck::Memoise(uint64_t object, const Made& made)
{
    // Counts past their bounds never come here; these hold them.
    if (made.fNesting > nsplist::cMaxNesting || made.fObjects > nsplist::cMaxObjects
        || made.fTextBytes > nsplist::cMaxTextBytes)
        return false;
    Memo& memo = fMemo[static_cast<size_t>(object)];
    memo.fNesting = static_cast<uint16_t>(made.fNesting);
    memo.fObjects = static_cast<uint32_t>(made.fObjects);
    memo.fTextBytes = static_cast<uint32_t>(made.fTextBytes);
    memo.fState = State::Done;
    return true;
}

BinaryPropertyListCheck::Made BinaryPropertyListCheck::Recalled(uint64_t object) const
{
    const Memo& memo = fMemo[static_cast<size_t>(object)];
    Made made;
    made.fNesting = memo.fNesting;
    made.fObjects = memo.fObjects;
    made.fTextBytes = memo.fTextBytes;
    return made;
}

int BinaryPropertyListCheck::Byte(uint64_t at) const
{
    // There is no bounds check here: every caller first keeps `at` below the data's size.
    return static_cast<unsigned char>(fData[static_cast<size_t>(at)]);
}

// The integer of `length` bytes at `at`, within the data.
bool BinaryPropertyListCheck::BigEndian(uint64_t at, uint64_t length, uint64_t& value) const
{
    // Written so that `at + length` is never computed and cannot overflow.
    if (at > fData.size() || length > fData.size() - at)
        return false;
    value = 0;
    for (uint64_t index = 0; index < length; ++index)
        value = value << 8 | static_cast<uint64_t>(Byte(at + index));
    return true;
}

// The count in the marker at `at`, or in the integer after it when the
// marker holds 15; `at` is left after them.
bool BinaryPropertyListCheck::Count(uint64_t& at, uint64_t& count) const
{
    count = static_cast<uint64_t>(Byte(at) & 0xF);
    ++at;
    if (count != 0xF)
        return true;
    // The count must be an integer marker whose low nibble n gives 2^n bytes, with n at most 3 (1,
    // 2, 4 or 8 bytes). Example: 0x5F followed by 0x10 0x20 is an ASCII string of 32 characters.
    if (at >= fEnd || Byte(at) >> 4 != cTypeInteger || (Byte(at) & 0xF) > 3)
        return false;
    const uint64_t length = uint64_t(1) << (Byte(at) & 0xF);
    ++at;
    if (length > fEnd - at || !BigEndian(at, length, count))
        return false;
    at += length;
    return true;
}
