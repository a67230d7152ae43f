// GShMemID: the identifier of a named shared object (a segment and the lock
// that guards it).
//
// Only the letters A-Z and a-z, the digits and the underscore may appear,
// since every platform accepts them in the names of shared objects; the
// empty identifier is valid. The Ostrelet processes form their names from
// the same identifiers, so a small table of fixed pieces (the special
// identifiers) gives the building blocks of the queue and list names.
#pragma once

#include "GBuffer.h"

class GString;

class GShMemID {
public:
    using GRelocatableTag = void;

    // Keys of the special identifiers.
    enum SpecialID {
        cQueuePrefixID = 1,    // "P"
        cGlobalPrefixID = 2,   // "G"
        cMessagePrefixID = 3,  // "M"
        cMessageQueueID = 101, // "MQ"
        cProcessSetID = 102,   // "PS"
        cIPCListID = 201,      // "GIPC"
        cIPCTestListID = 202,  // "GIPCTest"
    };

    // The empty identifier.
    GShMemID() = default;
    // The bytes up to the first zero byte. A byte outside the allowed set
    // throws GSimpleException 40162 and nothing is kept.
    GShMemID(const char* text);
    GShMemID(const GBuffer& bytes);
    // The text's ASCII form; a character without one throws 40162 too.
    GShMemID(const GString& text);

    // Both are valid, so the result needs no check.
    GShMemID& operator+=(const GShMemID& other);

    bool IsEmpty() const { return fID.GetLength() == 0; }
    operator const GBuffer&() const { return fID; }

    // The entry of the table with that key; the empty identifier when there
    // is none (also before Initialize and after Finalize).
    static const GShMemID& GetSpecialID(int key);
    // Fill and empty the table of special identifiers; called by the first
    // start and the last stop of the messaging layer.
    static void Initialize();
    static void Finalize();

private:
    // The check and assignment behind the constructors.
    void CheckAndInitialize(const char* text);

    GBuffer fID;
};

GShMemID operator+(const GShMemID& a, const GShMemID& b);
