#include "GStringPoolSupport.h"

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

void GStringPoolSupport::AddStringPoolData(const GBuffer& language, const char* encodingName,
    const GStringPoolDataStruct* entries, int count, bool hex)
{
    // Text without an encoding would read as ASCII and be lost for any
    // other bytes: refuse the table before anything is stored.
    const GEncoding* encoding = encodingName != nullptr ? GetEncoding(GBuffer(encodingName)) : nullptr;
    if (encoding == nullptr)
        throw GSimpleException(cUnknownEncodingID);

    GStringPoolTable* table = GStringPool::GetTable(GString(language, encoding, true));
    if (entries == nullptr)
        return;
    int32_t id = -1;
    GBuffer bytes;
    for (int i = 0; i < count; ++i) {
        const GStringPoolDataStruct& entry = entries[i];
        // Unsigned, so that -1 after the largest id wraps instead of overflowing.
        id = entry.id != -1 ? entry.id : static_cast<int32_t>(static_cast<uint32_t>(id) + 1u);
        const char* text = entry.text != nullptr ? entry.text : "";
        const int length = static_cast<int>(std::strlen(text));
        if (hex) {
            GHexSupport::SetFromHexArray(reinterpret_cast<const unsigned char*>(text), length, bytes);
        } else {
            bytes.Set(reinterpret_cast<const unsigned char*>(text), length);
            GBufferSupport::ASCIIPlatformLineEndings(bytes);
        }
        table->SetDefaultString(id, GString(bytes, encoding, true), encoding);
    }
}

const GEncoding* GStringPoolSupport::GetEncoding(const GBuffer& name)
{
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
