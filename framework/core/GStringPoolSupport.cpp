/*
 * Turns compiled-in string tables into pool entries and remembers, for lazy reading, where string
 * files lie and how they are named. AddStringPoolData resolves the table's encoding by name
 * through GetEncoding before touching the pool, then decodes each entry into a GString and hands
 * it to the language's table. The five-argument ReadStringFiles only stores folder, prefix and
 * version bounds in statics that GetDefaultStringFileParams and the file-listing code read later,
 * and IsStringFile applies the naming rules to one path.
 */
#include "GStringPoolSupport.h"

#include "GASCIIEncoding.h"
#include "GBufferSupport.h"
#include "GException.h"
#include "GHexSupport.h"
#include "GMacRomanEncoding.h"
#include "GPlatformEncoding.h"
#include "GShiftJISEncoding.h"
#include "GString.h"
#include "GStringPool.h"
#include "GStringPoolTable.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"
#include "GWinAnsiEncoding.h"

#include <cstring>

bool GStringPoolSupport::sDefaultStringFileParamsSet = false;
GPathName GStringPoolSupport::sLNGFolder;
GString GStringPoolSupport::sPrefix;
int32_t GStringPoolSupport::sMinVersion = 0;
int32_t GStringPoolSupport::sMaxVersion = 0;
int32_t GStringPoolSupport::sVersionLength = 0;

namespace {

// Compares with a GString built from the ASCII bytes; used for the extension and for the codes
// that ToIETF treats specially.
bool IsASCIIWord(const GString& text, const char* ascii)
{
    return text == GString(ascii);
}

// Length in UTF-16 code units, the byte count of the UTF-16 form halved: "frFR" gives 4; empty
// text gives 0 without a conversion.
int UnitLength(const GString& text)
{
    return text.IsEmpty() ? 0 : text.GetBuffer(GUnicodeEncoding::GetInstance()).GetLength() / 2;
}

} // namespace

void GStringPoolSupport::AddStringPoolData(const GBuffer& language, const char* encodingName,
    const GStringPoolDataStruct* entries, int count, bool hex)
{
    // Text without an encoding would read as ASCII and be lost for any
    // other bytes: refuse the table before anything is stored.
    const GEncoding* encoding = encodingName != nullptr ? GetEncoding(GBuffer(encodingName)) : nullptr;
    if (encoding == nullptr)
        throw GSimpleException(cUnknownEncodingID);

    // The language code is decoded in the table's own encoding, so "enUS" in a UTF-16 table
    // arrives as eight bytes.
    GStringPoolTable* table = GStringPool::GetTable(GString(language, encoding, true));
    // A null entry array returns only after the table has been created.
    if (entries == nullptr)
        return;
    int32_t id = -1;
    GBuffer bytes;
    for (int i = 0; i < count; ++i) {
        const GStringPoolDataStruct& entry = entries[i];
        // Unsigned, so that -1 after the largest id wraps instead of overflowing.
        id = entry.id != -1 ? entry.id : static_cast<int32_t>(static_cast<uint32_t>(id) + 1u);
        // A null text is stored as an empty text, so its id still takes a place in the table.
        const char* text = entry.text != nullptr ? entry.text : "";
        const int length = static_cast<int>(std::strlen(text));
        if (hex) {
            GHexSupport::SetFromHexArray(
                reinterpret_cast<const unsigned char*>(text), length, bytes, encoding);
        } else {
            // Only plain texts get their line ends converted; hex texts are stored exactly as
            // decoded.
            bytes.Set(reinterpret_cast<const unsigned char*>(text), length);
            GBufferSupport::ASCIIPlatformLineEndings(bytes);
        }
        table->SetDefaultString(id, GString(bytes, encoding, true), encoding);
    }
}

const GEncoding* GStringPoolSupport::GetEncoding(const GBuffer& name)
{
    // Names are compared as exact bytes, so "utf8encoding" or a name with a trailing space gives
    // null.
    if (name == GBuffer("WinAnsiEncoding"))
        return GWinAnsiEncoding::GetInstance();
    if (name == GBuffer("MacRomanEncoding"))
        return GMacRomanEncoding::GetInstance();
    if (name == GBuffer("UnicodeEncoding"))
        return GUnicodeEncoding::GetInstance();
    if (name == GBuffer("ShiftJISEncoding"))
        return GShiftJISEncoding::GetInstance();
    if (name == GBuffer("UTF8Encoding"))
        return GUTF8Encoding::GetInstance();
    return nullptr;
}

// ---- String files ----

void GStringPoolSupport::Initialize()
{
}

void GStringPoolSupport::Finalize()
{
    // Only the flag falls: GetDefaultStringFileParams and GetDefaultAvailableLanguages then report
    // nothing, though the stored values remain.
    sDefaultStringFileParamsSet = false;
}

void GStringPoolSupport::ReadStringFiles(
    const GPathName& folder, const GString& prefix, int minVersion, int maxVersion, int versionLength)
{
    sLNGFolder = folder;
    sPrefix = prefix;
    sMinVersion = minVersion;
    sMaxVersion = maxVersion;
    sVersionLength = versionLength;
    // The flag is set last, once every value is stored.
    sDefaultStringFileParamsSet = true;
}

bool GStringPoolSupport::IsStringFile(const GPathName& path, const GString& prefix, int minVersion,
    int maxVersion, int versionLength, const GString& language)
{
    GString extension = path.GetExtension();
    extension.ToUpper();
    if (!IsASCIIWord(extension, "LNG"))
        return false;

    GString name = path.GetLeafWithoutExtension();
    name.ToUpper();
    GBuffer leaf;
    // The upper-cased leaf is converted to ASCII bytes; a conversion result other than 1 rejects
    // the file.
    if (!name.IsEmpty() && name.GetBuffer(leaf, GASCIIEncoding::GetInstance()) != 1)
        return false;

    const GBuffer prefixBytes = prefix.GetBuffer(GASCIIEncoding::GetInstance());
    GString upperLanguage(language);
    upperLanguage.ToUpper();
    const GBuffer languageBytes = upperLanguage.GetBuffer(GASCIIEncoding::GetInstance());
    // A negative field length would make the version field the whole rest.
    const int fieldLength = versionLength > 0 ? versionLength : 0;

    // The shortest leaf that can hold prefix, version field and language: with prefix "ABC",
    // length 3 and "frFR" that is 10 characters, as in "ABC123FRFR".
    const long long needed
        = static_cast<long long>(prefixBytes.GetLength()) + fieldLength + UnitLength(language);
    if (leaf.GetLength() < needed)
        return false;
    // The prefix must start the leaf, while the language may stand anywhere in it.
    if (leaf.FindSubBuffer(prefixBytes) != 0)
        return false;
    if (leaf.FindSubBuffer(languageBytes) < 0)
        return false;
    // The version field starts right after the prefix: in "ABC123FRFR" it is "123", accepted when
    // minVersion <= 123 <= maxVersion.
    const int32_t version = leaf.GetSubBuffer(UnitLength(prefix), fieldLength).GetInt32();
    return minVersion <= version && version <= maxVersion;
}

bool GStringPoolSupport::GetDefaultStringFileParams(
    GPathName& folder, GString& prefix, int& minVersion, int& maxVersion, int& versionLength)
{
    if (!sDefaultStringFileParamsSet)
        return false;
    folder = sLNGFolder;
    prefix = sPrefix;
    minVersion = sMinVersion;
    maxVersion = sMaxVersion;
    versionLength = sVersionLength;
    return true;
}

GString GStringPoolSupport::ToIETF(const GString& language)
{
    // These codes map to script or region tags that do not follow the two-plus-two split.
    if (IsASCIIWord(language, "zhCN"))
        return GString("zh-Hans");
    if (IsASCIIWord(language, "zhTW"))
        return GString("zh-Hant");
    if (IsASCIIWord(language, "jaJA"))
        return GString("ja-JP");
    GString tag(language);
    // Any other code gets a hyphen after its second character: "frFR" gives "fr-FR"; nothing
    // checks that the code has four letters.
    tag.Insert(2, static_cast<unsigned short>('-'));
    return tag;
}
