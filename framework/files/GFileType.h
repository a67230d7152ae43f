// GFileType: a kind of file the system knows, and the process-wide registry
// of them.
//
// A type has a descriptor (a string-pool id, or with the id -1 a text of its
// own), an extension without the dot, the classic Mac creator and type codes
// (four bytes each, in file order; "????" is the wildcard) and a program-wide
// user id (0 for types made on the fly).
//
// The registry owns every type in it. Initialize fills it with the built-in
// types and registers their texts with the string pool; Finalize destroys
// every type, also those made on the fly by lookups that missed, so that the
// pointers handed out stay valid until then. Lookups by extension or by
// codes never fail: a miss makes, registers and returns a new type. The
// registry has no lock: callers keep its use on one thread at a time (a
// missed lookup writes to it).
#pragma once

#include "GBuffer.h"
#include "GString.h"

#include <cstdint>

class GFileTypeImp;
class GLngString;

class GFileType {
public:
    // The descriptor id meaning "the type's own descriptor text".
    static constexpr int32_t cOwnDescriptorID = -1;
    // The user id of the type that lock and other temporary files take.
    static constexpr int cTemporaryFileUserID = 9;
    // The user id of types made on the fly.
    static constexpr int cOnTheFlyUserID = 0;

    // The descriptor text stays empty.
    GFileType(
        int descriptorID, const GString& extension, const GBuffer& creator, const GBuffer& type, int userID);
    GFileType(const GString& descriptor, const GString& extension, const GBuffer& creator,
        const GBuffer& type, int userID);
    // A type made on the fly: codes "????", user id 0, the descriptor from
    // the installed hook (else empty).
    explicit GFileType(const GString& extension);
    // A type made on the fly from its codes: user id 0, the descriptor from
    // the installed hook (else empty).
    GFileType(const GBuffer& creator, const GBuffer& type, const GString& extension);

    GFileType(const GFileType& other) = default;
    GFileType& operator=(const GFileType& other) = default;
    void Set(const GFileType& other) { *this = other; }

    // Extensions ignore case; everything else must match exactly.
    bool operator==(const GFileType& other) const;
    bool operator!=(const GFileType& other) const { return !(*this == other); }

    // The string-pool text of the id, or the own text when the id is -1.
    const GString& GetDescriptor() const;
    void GetDescriptor(GString& out) const { out = GetDescriptor(); }
    // A message bound to the id, or holding the own text when the id is -1.
    void GetDescriptor(GLngString& out) const;
    int32_t GetDescriptorID() const { return fDescriptorID; }

    const GString& GetExtension() const { return fExtension; }
    void GetExtension(GString& out) const { out = fExtension; }
    const GBuffer& GetCreator() const { return fCreator; }
    void GetCreator(GBuffer& out) const { out = fCreator; }
    const GBuffer& GetType() const { return fType; }
    void GetType(GBuffer& out) const { out = fType; }
    // The first four bytes of the code, the first one most significant;
    // bytes a shorter code lacks count as 0.
    uint32_t GetMacCreator() const;
    uint32_t GetMacType() const;
    int GetUserID() const { return fUserID; }

    // ---- The registry ----

    static void AddFileType(
        int descriptorID, const GString& extension, const GBuffer& creator, const GBuffer& type, int userID);
    static void AddFileType(const GString& descriptor, const GString& extension, const GBuffer& creator,
        const GBuffer& type, int userID);

    // The first type registered with the extension, ignoring case.
    static const GFileType* GetFromExtension(const GString& extension);
    // An exact match of both codes first, then one through "????" on either
    // side (types whose codes are both "????" never match that way); a
    // non-empty extension must also match, case-sensitively.
    static const GFileType* GetFromCreatorAndType(
        const GBuffer& creator, const GBuffer& type, const GString& extension);
    // Codes as numbers, the first character most significant.
    static const GFileType* GetFromCreatorAndType(uint32_t creator, uint32_t type, const GString& extension);

    // These give null when nothing matches.
    static const GFileType* GetFromCreator(const GBuffer& creator);
    static const GFileType* GetFromType(const GBuffer& type);
    // Case-sensitive.
    static const GFileType* GetFromDescriptor(const GString& descriptor);
    static const GFileType* GetFromUserID(int userID);

    // Not owned. GetDefault gives the type set last, else the first one
    // registered, else null; Finalize forgets the one set.
    static void SetDefault(const GFileType* type);
    static const GFileType* GetDefault();

    // Takes ownership; the hook installed before is destroyed, unless it is
    // the one given again.
    static void SetFileTypeImp(GFileTypeImp* imp);

    // Registers the texts and the built-in types. Needs the string pool and
    // the encodings.
    static void Initialize();
    // Destroys every registered type, last first. The texts and the hook
    // stay.
    static void Finalize();

    // Every registered type, in order of registration.
    static int GetFileTypeCount();
    static const GFileType* GetFileTypeAt(int index);

private:
    static uint32_t CodeToNumber(const GBuffer& code);

    int32_t fDescriptorID;
    GString fDescriptor;
    GString fExtension;
    GBuffer fCreator;
    GBuffer fType;
    int32_t fUserID;
};
