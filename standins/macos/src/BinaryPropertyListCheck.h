// The objects of a binary property list ("bplist00") followed as written,
// before libplist reads them: what it would build must stay within the
// bounds of PropertyListBounds.h, and no text may hold a NUL (libplist cuts
// one-byte strings and keys short at a NUL, and keeps the NUL of a UTF-16
// one, where its getter of keys aborts).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class BinaryPropertyListCheck {
public:
    explicit BinaryPropertyListCheck(const std::string& data);

    // True when every object reachable from the top can be followed, no
    // reference leads back to an object it lies in, nesting, objects made
    // and text bytes copied stay within their bounds, and no string, key
    // or value, holds a NUL. Each object is looked at once, however often
    // it is referred to, and without recursion.
    bool Passes();

private:
    // What the reader makes of one object and everything below it, each
    // reference counted again; counts stop just past their bound.
    struct Made {
        uint64_t fNesting = 0;
        uint64_t fObjects = 0;
        uint64_t fTextBytes = 0;
    };
    // A container whose references are being followed.
    struct Open {
        uint64_t fObject = 0;
        uint64_t fRefsAt = 0;
        uint64_t fRefs = 0;
        uint64_t fNext = 0;
        Made fBelow;
    };
    enum class State : uint8_t { New, Open, Done };
    struct Memo {
        uint32_t fObjects = 0;
        uint32_t fTextBytes = 0;
        uint16_t fNesting = 0;
        State fState = State::New;
    };

    bool ReadTrailer();
    // Looks at a new object: a leaf is done at once; a container is opened.
    bool Enter(uint64_t object);
    // Adds what the child makes to the open container's count.
    bool AddToTop(const Made& child);
    bool Close();
    bool Memoise(uint64_t object, const Made& made);
    Made Recalled(uint64_t object) const;

    int Byte(uint64_t at) const;
    bool BigEndian(uint64_t at, uint64_t length, uint64_t& value) const;
    bool Count(uint64_t& at, uint64_t& count) const;

    const std::string& fData;
    uint64_t fEnd = 0;
    uint64_t fTable = 0;
    uint64_t fOffsetSize = 0;
    uint64_t fRefSize = 0;
    uint64_t fObjectCount = 0;
    uint64_t fTop = 0;
    std::vector<Memo> fMemo;
    std::vector<Open> fOpen;
};
