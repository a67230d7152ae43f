/*
 * Keeps a process-wide registry of file types, each pairing a descriptor (a string-pool id or its
 * own text), an extension, creator and type codes and a user id. Initialize registers the pool
 * texts and the built-in rows in table order; Finalize deletes every registered type, so the
 * pointers the lookups hand out are only valid between the two. Lookups scan the registry in
 * registration order and return the first match, while extension lookup goes through a lower-cased
 * map that holds the first type of each extension. The extension and code lookups that find
 * nothing create and register an on-the-fly type, whose descriptor comes from the installed
 * GFileTypeImp hook when one is set.
 */
#include "GFileType.h"

#include "GDict.h"
#include "GFileTypeImp.h"
#include "GLngString.h"
#include "GStringPool.h"
#include "GStringPoolSupport.h"
#include "GStringSupport.h"
#include "GTable.h"
#include "GUTF8Encoding.h"

namespace {

// Owned, in order of registration.
GTable<const GFileType*> sRegisteredFileTypes;
// Lower-cased UTF-8 extension -> the first type registered with it.
GDict<GBuffer, const GFileType*> sExtensionToFileType;
// Not owned.
const GFileType* sDefaultFileType = nullptr;
// Owned once installed: SetFileTypeImp deletes the one it replaces. While it is null, types made
// on the fly keep an empty descriptor.
GFileTypeImp* sFileTypeImp = nullptr;

// A creator or type code of these four characters matches any code in the second pass of
// GetFromCreatorAndType, and it is what on-the-fly extension types carry.
const char* const cWildcard = "????";

// The texts of the built-in types and of the data kinds that stream content
// detection names. The entries of the maker's own kinds are placeholders
// until their descriptors are settled; their ids are fixed.
const GStringPoolDataStruct sEnglishTexts[] = {
    {7000, "PDF Files"},
    {7001, "Brevane File Kind 1"},
    {7002, "Brevane File Kind 2"},
    {7003, "Brevane File Kind 3"},
    {7004, "Brevane File Kind 4"},
    {7005, "ICC Profile"},
    {7006, "Temporary File"},
    {7007, "Text Document"},
    {7008, "PostScript Document"},
    {7009, "QuarkXPress PDF Export Options"},
    {7010, "Adobe PDF Settings"},
    {7011, "QuarkXPress Print Styles"},
    {7012, "InDesign PDF Styles"},
    {7013, "InDesign Printer Styles"},
    {7014, "Brevane File Kind 5"},
    {7015, "PostScript Printer Definition"},
    {7016, "Executable Files"},
    {7017, "Brevane File Kind 6"},
    {7018, "Brevane File Kind 7"},
    {7019, "Adobe Print Settings"},
    {7020, "Brevane File Kind 8"},
    {7022, "Brevane File Kind 9"},
    {7023, "XML File"},
    {7024, "QuarkXPress PDF Output Style"},
    {7025, "QuarkXPress PS Output Style"},
    {7026, "Brevane File Kind 10"},
    {7027, "Brevane File Kind 11"},
    {7028, "Brevane File Kind 12"},
    {7029, "Brevane File Kind 13"},
    {7200, "Undefined"},
    {7201, "Not Implemented"},
    {7202, "Empty"},
    {7203, "Portable Document Format (PDF)"},
    {7204, "PostScript"},
    {7205, "Extended PostScript"},
    {7206, "JPG"},
    {7207, "GIF"},
    {7208, "TIFF"},
    {7209, "Bitmap"},
    {7210, "CMap"},
    {7211, "MMType1"},
    {7212, "WinType1"},
    {7213, "PS Type1"},
    {7214, "OpenType CFF"},
    {7215, "TrueType"},
    {7216, "OpenType CFF TrueType"},
    {7217, "TrueType Collection"},
    {7218, "Type1 Mac SFNT"},
    {7219, "TrueType Mac"},
    {7220, "Not Implemented (previously: Mac Resource Fork)"},
    {7221, "ICC Profile"},
    {7222, "FontMetrics"},
    {7223, "XML"},
    {7228, "Brevane File Kind 14"},
    {7229, "Brevane File Kind 15"},
    {7230, "Brevane File Kind 16"},
    {7231, "Comma Separated Values"},
    {7232, "Adobe Color Table"},
    {7233, "Adobe Photoshop Swatch"},
    {7234, "Adobe Swatch Exchange"},
    {7235, "Brevane File Kind 17"},
    {7236, "Brevane File Kind 18"},
    {7237, "Brevane File Kind 19"},
    {7238, "Brevane File Kind 20"},
    {7239, "Brevane File Kind 21"},
};

// One row of the built-in table: a pool text id from sEnglishTexts, the extension, the creator and
// type codes as text, and the user id; rows may share a text id, as the three profile extensions
// share 7005.
struct BuiltInType {
    int32_t fDescriptorID;
    const char* fExtension;
    const char* fCreator;
    const char* fType;
    int fUserID;
};

// The order is part of the behaviour: the first type registered for an
// extension answers for it ("xml" is the plain XML file), and the first
// match wins every other lookup. The "bvk" rows stand in for the maker's own
// kinds (placeholders, see the texts above); their places and user ids are
// fixed, and no type has user id 11.
const BuiltInType sBuiltInTypes[] = {
    {7000, "pdf", "CARO", "PDF ", 1},
    {7001, "bvk02", "BRVN", "BK02", 2},
    {7002, "bvk03", "BRVN", "BK03", 3},
    {7003, "bvk04", "BRVN", "BK04", 4},
    {7004, "bvk05", "BRVN", "BK05", 5},
    {7005, "icc", "sync", "prof", 6},
    {7005, "icm", "sync", "prof", 7},
    {7005, "pf", "KCMM", "prof", 8},
    {7006, "tmp", "????", "TEXT", 9},
    {7010, "joboptions", "DSTL", "JOpt", 12},
    {7007, "txt", "????", "TEXT", 14},
    {7008, "ps", "LMAN", "TEXT", 15},
    {7009, "qpo", "LMAN", "XQPO", 16},
    {7011, "qpj", "XPR3", "XQPJ", 17},
    {7012, "pdfs", "LMAN", "TEXT", 18},
    {7013, "prst", "LMAN", "TEXT", 19},
    {7014, "bvk17", "BRVN", "BK17", 13},
    {7015, "ppd", "ALD5", "TEXT", 21},
    {7016, "exe", "????", "APPL", 10},
    {7017, "bvk20", "BRVN", "BK20", 20},
    {7018, "bvk21", "BRVN", "BK21", 22},
    {7019, "printsettings", "????", "????", 23},
    {7020, "bvk23", "BRVN", "BK23", 24},
    {7022, "bvk24", "BRVN", "BK24", 25},
    {7023, "xml", "????", "????", 26},
    {7024, "xml", "XPR3", "XML ", 27},
    {7025, "xml", "XPR3", "XML ", 28},
    {7026, "bvk28", "BRVN", "BK28", 29},
    {7027, "bvk29", "BRVN", "BK29", 30},
    {7028, "bvk30", "BRVN", "BK30", 31},
    {7029, "bvk31", "BRVN", "BK31", 32},
    {7228, "bvk32", "BRVN", "BK32", 33},
    {7229, "bvk33", "BRVN", "BK33", 34},
    {7230, "bvk34", "BRVN", "BK34", 35},
    {7231, "csv", "????", "TEXT", 36},
    {7232, "act", "8BIM", "8BCT", 37},
    {7233, "aco", "8BIM", "8BCO", 38},
    {7234, "ase", "ART5", "ASE ", 39},
    {7235, "bvk39", "BRVN", "BK39", 40},
    {7236, "bvk40", "BRVN", "BK40", 41},
    {7237, "bvk41", "BRVN", "BK41", 42},
    {7238, "bvk42", "BRVN", "BK42", 43},
    {7239, "bvk43", "BRVN", "BK43", 44},
    {7239, "bvk44", "BRVN", "BK44", 45},
};

// Both counts must be changed together with the tables, so a row added or dropped by mistake stops
// the build.
static_assert(sizeof sEnglishTexts / sizeof sEnglishTexts[0] == 65, "every text of the file types");
static_assert(sizeof sBuiltInTypes / sizeof sBuiltInTypes[0] == 44, "every built-in file type");

// Lower-cases before encoding so that, for example, "PDF" and "pdf" give the same UTF-8 key and
// find the same type.
GBuffer ExtensionKey(const GString& extension)
{
    GString lower(extension);
    lower.ToLower();
    GBuffer key;
    lower.GetBuffer(key, GUTF8Encoding::GetInstance());
    return key;
}

bool IsWildcard(const GBuffer& code)
{
    return code == GBuffer(cWildcard);
}

// An empty extension asks for no extension check, so on that count any type matches.
bool ExtensionMatches(const GFileType& type, const GString& extension)
{
    return extension.IsEmpty() || type.GetExtension() == extension;
}

// Takes ownership of the type, also when registering it fails.
const GFileType* RegisterFileType(GFileType* type)
{
    // If adding to the table fails, the type is deleted before the exception goes on, since the
    // caller has already given it up.
    try {
        sRegisteredFileTypes.AddItem(type);
    } catch (...) {
        delete type;
        throw;
    }
    const GBuffer key = ExtensionKey(type->GetExtension());
    // Only the first type of an extension enters the map: of the table's three "xml" rows, user
    // ids 26, 27 and 28, only 26 answers GetFromExtension("xml").
    if (!sExtensionToFileType.Contains(key))
        sExtensionToFileType.Put(key, type);
    return type;
}

GBuffer NumberToCode(uint32_t number)
{
    // Big-endian split: 0x01020304 becomes the bytes 1, 2, 3, 4, the inverse of CodeToNumber for
    // four-byte codes.
    const unsigned char bytes[4]
        = {static_cast<unsigned char>(number >> 24), static_cast<unsigned char>(number >> 16),
            static_cast<unsigned char>(number >> 8), static_cast<unsigned char>(number)};
    return GBuffer(bytes, 4);
}

} // namespace

// ---- The value ----

GFileType::GFileType(
    int descriptorID, const GString& extension, const GBuffer& creator, const GBuffer& type, int userID)
    : fDescriptorID(descriptorID)
    , fDescriptor()
    , fExtension(extension)
    , fCreator(creator)
    , fType(type)
    , fUserID(userID)
{
}

// Marks the type as carrying its own text, so GetDescriptor returns fDescriptor instead of a pool
// string.
GFileType::GFileType(const GString& descriptor, const GString& extension, const GBuffer& creator,
    const GBuffer& type, int userID)
    : fDescriptorID(cOwnDescriptorID)
    , fDescriptor(descriptor)
    , fExtension(extension)
    , fCreator(creator)
    , fType(type)
    , fUserID(userID)
{
}

// Builds an on-the-fly type for an unknown extension: both codes are the wildcard, the user id is
// cOnTheFlyUserID, and without an installed hook the descriptor stays empty.
GFileType::GFileType(const GString& extension)
    : fDescriptorID(cOwnDescriptorID)
    , fDescriptor()
    , fExtension(extension)
    , fCreator(cWildcard)
    , fType(cWildcard)
    , fUserID(cOnTheFlyUserID)
{
    if (sFileTypeImp != nullptr)
        sFileTypeImp->GetDescriptorForExtension(fExtension, fDescriptor);
}

GFileType::GFileType(const GBuffer& creator, const GBuffer& type, const GString& extension)
    : fDescriptorID(cOwnDescriptorID)
    , fDescriptor()
    , fExtension(extension)
    , fCreator(creator)
    , fType(type)
    , fUserID(cOnTheFlyUserID)
{
    // The hook is asked with the numeric codes, which CodeToNumber pads with zero bytes when a
    // code is short.
    if (sFileTypeImp != nullptr)
        sFileTypeImp->GetDescriptorForCreatorAndType(GetMacCreator(), GetMacType(), fDescriptor);
}

bool GFileType::operator==(const GFileType& other) const
{
    // Only the extension is compared ignoring case; descriptor, codes and user id must match
    // exactly, so two types that differ only in user id are unequal.
    return fDescriptorID == other.fDescriptorID && fDescriptor == other.fDescriptor
        && GStringSupport::IsEqualIgnoreCase(fExtension, other.fExtension) && fCreator == other.fCreator
        && fType == other.fType && fUserID == other.fUserID;
}

const GString& GFileType::GetDescriptor() const
{
    if (fDescriptorID == cOwnDescriptorID)
        return fDescriptor;
    return GStringPool::GetString(fDescriptorID);
}

void GFileType::GetDescriptor(GLngString& out) const
{
    // A type without its own text hands on its pool id itself rather than the id's text.
    if (fDescriptorID == cOwnDescriptorID)
        out = GLngString(fDescriptor);
    else
        out = GLngString(static_cast<int>(fDescriptorID));
}

uint32_t GFileType::GetMacCreator() const
{
    return CodeToNumber(fCreator);
}

uint32_t GFileType::GetMacType() const
{
    return CodeToNumber(fType);
}

uint32_t GFileType::CodeToNumber(const GBuffer& code)
{
    // Codes may come from outside with fewer than four bytes: never read
    // past them.
    const unsigned char* bytes = code.GetBytes();
    const int length = code.GetLength();
    uint32_t number = 0;
    // Big-endian: the first byte lands highest and missing bytes count as zero, so the bytes 1 and
    // 2 give 0x01020000; bytes past the fourth are ignored.
    for (int i = 0; i < 4; ++i)
        number = (number << 8) | (i < length ? bytes[i] : 0u);
    return number;
}

// ---- The registry ----

void GFileType::AddFileType(
    int descriptorID, const GString& extension, const GBuffer& creator, const GBuffer& type, int userID)
{
    // Duplicates are not refused: the type is appended even when an equal one is registered, and
    // the extension map keeps the earlier one.
    RegisterFileType(new GFileType(descriptorID, extension, creator, type, userID));
}

void GFileType::AddFileType(const GString& descriptor, const GString& extension, const GBuffer& creator,
    const GBuffer& type, int userID)
{
    RegisterFileType(new GFileType(descriptor, extension, creator, type, userID));
}

const GFileType* GFileType::GetFromExtension(const GString& extension)
{
    const GFileType* found = nullptr;
    // The lookup ignores case through ExtensionKey; a miss registers a new on-the-fly type, and
    // because its extension then enters the map, the next call with the same extension returns
    // that same pointer.
    if (sExtensionToFileType.Get(ExtensionKey(extension), found))
        return found;
    return RegisterFileType(new GFileType(extension));
}

const GFileType* GFileType::GetFromCreatorAndType(
    const GBuffer& creator, const GBuffer& type, const GString& extension)
{
    // First pass: exact creator and type codes, in registration order.
    for (const GFileType* candidate : sRegisteredFileTypes) {
        if (candidate->fCreator == creator && candidate->fType == type
            && ExtensionMatches(*candidate, extension))
            return candidate;
    }
    // Second pass: a wildcard on either side matches any code. A candidate whose codes are both
    // wildcards is skipped, since it would match every request; the "xml" row with user id 26, for
    // example, is found only in the first pass.
    const bool anyCreator = IsWildcard(creator);
    const bool anyType = IsWildcard(type);
    for (const GFileType* candidate : sRegisteredFileTypes) {
        const bool candidateAnyCreator = IsWildcard(candidate->fCreator);
        const bool candidateAnyType = IsWildcard(candidate->fType);
        if (candidateAnyCreator && candidateAnyType)
            continue;
        if ((anyCreator || candidateAnyCreator || candidate->fCreator == creator)
            && (anyType || candidateAnyType || candidate->fType == type)
            && ExtensionMatches(*candidate, extension))
            return candidate;
    }
    // Nothing matched: a new type is registered with the requested codes and extension, so a
    // repeated request finds it in the first pass.
    return RegisterFileType(new GFileType(creator, type, extension));
}

const GFileType* GFileType::GetFromCreatorAndType(uint32_t creator, uint32_t type, const GString& extension)
{
    return GetFromCreatorAndType(NumberToCode(creator), NumberToCode(type), extension);
}

const GFileType* GFileType::GetFromCreator(const GBuffer& creator)
{
    // This and the three lookups below return the first match in registration order, or null;
    // unlike the extension and code lookups they never register a type.
    for (const GFileType* candidate : sRegisteredFileTypes) {
        if (candidate->fCreator == creator)
            return candidate;
    }
    return nullptr;
}

const GFileType* GFileType::GetFromType(const GBuffer& type)
{
    for (const GFileType* candidate : sRegisteredFileTypes) {
        if (candidate->fType == type)
            return candidate;
    }
    return nullptr;
}

const GFileType* GFileType::GetFromDescriptor(const GString& descriptor)
{
    for (const GFileType* candidate : sRegisteredFileTypes) {
        // Compares the resolved text, so a pool-text type matches by the string its id gives.
        if (candidate->GetDescriptor() == descriptor)
            return candidate;
    }
    return nullptr;
}

const GFileType* GFileType::GetFromUserID(int userID)
{
    for (const GFileType* candidate : sRegisteredFileTypes) {
        if (candidate->fUserID == userID)
            return candidate;
    }
    return nullptr;
}

void GFileType::SetDefault(const GFileType* type)
{
    // The pointer is not owned and not checked against the registry; Finalize resets it.
    sDefaultFileType = type;
}

const GFileType* GFileType::GetDefault()
{
    if (sDefaultFileType != nullptr)
        return sDefaultFileType;
    // Without an explicit default the first registered type answers, which after Initialize alone
    // is the "pdf" row; an empty registry gives null.
    return sRegisteredFileTypes.IsEmpty() ? nullptr : sRegisteredFileTypes[0];
}

void GFileType::SetFileTypeImp(GFileTypeImp* imp)
{
    // Installing the hook again must not destroy it.
    if (imp == sFileTypeImp)
        return;
    // Ownership of the new hook passes here; the previous one is destroyed, and a null argument
    // just removes it.
    delete sFileTypeImp;
    sFileTypeImp = imp;
}

void GFileType::Initialize()
{
    // The pool texts go in under the enUS language before the types, whose descriptor ids refer to
    // them.
    GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", sEnglishTexts,
        static_cast<int>(sizeof sEnglishTexts / sizeof sEnglishTexts[0]), false);
    // Rows are added in table order, which decides the extension map and every first-match result.
    for (const BuiltInType& row : sBuiltInTypes) {
        AddFileType(static_cast<int>(row.fDescriptorID), GString(row.fExtension), GBuffer(row.fCreator),
            GBuffer(row.fType), row.fUserID);
    }
}

void GFileType::Finalize()
{
    // The map is emptied first so it never holds pointers to deleted types; after this every
    // pointer handed out by the lookups is invalid.
    sExtensionToFileType.RemoveAll();
    // A default set by a caller may be one of the types destroyed here.
    sDefaultFileType = nullptr;
    // Types are deleted from the last registered back to the first.
    while (!sRegisteredFileTypes.IsEmpty()) {
        const GFileType* type = sRegisteredFileTypes.GetLastItem();
        sRegisteredFileTypes.RemoveLastItem();
        delete type;
    }
}

int GFileType::GetFileTypeCount()
{
    return sRegisteredFileTypes.GetCount();
}

const GFileType* GFileType::GetFileTypeAt(int index)
{
    // Indexes follow registration order; one out of range gives null instead of failing.
    if (index < 0 || index >= sRegisteredFileTypes.GetCount())
        return nullptr;
    return sRegisteredFileTypes[index];
}
