// GIPPrefix: the prefixes that tell the kinds of named shared objects apart.
//
// The POSIX name of a shared object is "/" followed by the prefix of its kind
// and its identifier (GShMemID). The Ostrelet processes form the same names,
// so the texts are fixed.
#pragma once

class GIPPrefix {
public:
    enum ID {
        cDefault = 0,     // "BrvDef"
        cMutex = 1,       // "BrvMtx"
        cSharedData = 2,  // "BrvShD": the data of a shared segment
        cSharedLock = 3,  // "BrvShL": the lock that guards a shared segment
    };

    GIPPrefix() = delete;

    // The prefix of the kind; null for any value outside the table.
    static const char* GetPrefix(ID id);
};
