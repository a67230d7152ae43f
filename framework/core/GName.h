// GName: an interned byte string.
//
// Equal byte runs share one record in a process-wide dictionary, so names
// compare, copy and hash by their record pointer alone. A name that was
// never set is nil, which is not the same as the name of the empty bytes.
//
// Each record owns a copy of its bytes (the buffer a name is set from may be
// borrowed and go away), and records are never freed: names may be kept in
// statics and read on any thread until the process has ended.
#pragma once

#include "GBuffer.h"
#include "GDict.h"
#include "GMutex.h"

#include <cstdint>

class GName {
public:
    using GRelocatableTag = void;

    // Never changed once entered in the dictionary.
    struct NameData {
        GBuffer fBuffer;
        uint32_t fHash;
    };

    // The dictionary from bytes to record and the mutex that guards it.
    struct NamesDictWithMutex {
        GMutex fMutex;
        GDict<GBuffer, NameData*> fNames;
    };

    GName() = default;
    explicit GName(const GBuffer& bytes) { SetBuffer(bytes); }

    // Takes the record of the bytes, entering a new one when there is none.
    // Nothing happens when the name already has these bytes.
    void SetBuffer(const GBuffer& bytes);

    bool IsNil() const { return fData == nullptr; }
    // The bytes; empty for the nil name.
    const GBuffer& GetBuffer() const { return fData ? fData->fBuffer : GBuffer::cEmptyBuffer; }
    // GBuffer::GetHash of the bytes; 0 for the nil name.
    uint32_t GetHash() const { return fData ? fData->fHash : 0; }
    const NameData* GetNameData() const { return fData; }

    bool operator==(const GName& other) const { return fData == other.fData; }
    bool operator!=(const GName& other) const { return fData != other.fData; }

    // The dictionary of all names. Hold the mutex of GetNamesDictAndMutex()
    // while using it.
    static GDict<GBuffer, NameData*>& GetNameValues();
    static NamesDictWithMutex& GetNamesDictAndMutex();

private:
    const NameData* fData = nullptr;
};
