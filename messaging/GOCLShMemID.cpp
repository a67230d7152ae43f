/*
 * Builds and checks identifiers of named shared objects, and keeps the table of special
 * identifiers. Every constructor ends in CheckAndInitialize, which accepts only letters, digits
 * and the underscore. Initialize fills the table and Finalize empties it; GetSpecialID reads it in
 * between.
 */
#include "GOCLShMemID.h"

#include "GASCIIEncoding.h"
#include "GDict.h"
#include "GException.h"
#include "GIPCExceptionIDs.h"
#include "GString.h"

namespace {

// Filled between Initialize and Finalize only.
GDict<int, GShMemID> sSpecialIDs;

bool IsAllowed(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

} // namespace

GShMemID::GShMemID(const char* text)
{
    CheckAndInitialize(text);
}

GShMemID::GShMemID(const GBuffer& bytes)
{
    CheckAndInitialize(reinterpret_cast<const char*>(bytes.GetPtr()));
}

GShMemID::GShMemID(const GString& text)
{
    const GASCIIEncoding* ascii = GASCIIEncoding::GetInstance();
    if (ascii == nullptr)
        throw GSimpleException(GIPCExceptionIDs::cInvalidID);
    const GBuffer bytes = text.GetBuffer(ascii);
    // A character without an ASCII form does not survive the way back.
    if (!(GString(bytes, ascii) == text))
        throw GSimpleException(GIPCExceptionIDs::cInvalidID);
    CheckAndInitialize(reinterpret_cast<const char*>(bytes.GetPtr()));
}

void GShMemID::CheckAndInitialize(const char* text)
{
    // A null pointer is taken as the empty identifier rather than refused.
    if (text == nullptr)
        text = "";
    int length = 0;
    // The length is counted in the same pass as the check, and fID is set only after every byte
    // has passed, so a throw leaves fID untouched.
    for (; text[length] != '\0'; ++length) {
        if (!IsAllowed(static_cast<unsigned char>(text[length])))
            throw GSimpleException(GIPCExceptionIDs::cInvalidID);
    }
    fID.Set(reinterpret_cast<const unsigned char*>(text), length);
}

GShMemID& GShMemID::operator+=(const GShMemID& other)
{
    fID += other.fID;
    return *this;
}

GShMemID operator+(const GShMemID& a, const GShMemID& b)
{
    // The joined bytes go through the checking constructor again.
    GBuffer joined(static_cast<const GBuffer&>(a));
    joined += static_cast<const GBuffer&>(b);
    return GShMemID(joined);
}

const GShMemID& GShMemID::GetSpecialID(int key)
{
    // Static, so the reference returned for a missing key stays valid after the call; every key
    // misses before Initialize and after Finalize.
    static const GShMemID fDummy;
    const GShMemID* entry = sSpecialIDs.GetPtr(key);
    return entry != nullptr ? *entry : fDummy;
}

void GShMemID::Initialize()
{
    sSpecialIDs.Put(cQueuePrefixID, GShMemID("P"));
    sSpecialIDs.Put(cGlobalPrefixID, GShMemID("G"));
    sSpecialIDs.Put(cMessagePrefixID, GShMemID("M"));
    sSpecialIDs.Put(cMessageQueueID, GShMemID("MQ"));
    sSpecialIDs.Put(cProcessSetID, GShMemID("PS"));
    // This needs cGlobalPrefixID to be put before it: "G" + "IPC" gives "GIPC", but in the other
    // order the empty identifier would be found and the entry would be only "IPC".
    sSpecialIDs.Put(cIPCListID, GetSpecialID(cGlobalPrefixID) + GShMemID("IPC"));
    sSpecialIDs.Put(cIPCTestListID, GetSpecialID(cGlobalPrefixID) + GShMemID("IPCTest"));
}

void GShMemID::Finalize()
{
    sSpecialIDs.RemoveAll();
}
