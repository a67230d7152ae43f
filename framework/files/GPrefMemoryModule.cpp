#include "GPrefMemoryModule.h"

#include "GDictBufferReader.h"
#include "GException.h"
#include "GMemoryInStream.h"
#include "GMemoryOutStream.h"
#include "GUnicodeEncoding.h"


GPrefMemoryModule::GPrefMemoryModule()
    : GPrefModule(nullptr)
    , fStored(new GroupTable)
{
    ReadDict();
}

GPrefMemoryModule::GPrefMemoryModule(const GString& text)
    : GPrefModule(nullptr)
    , fStored(new GroupTable)
{
    // The text's own bytes in its own encoding: UTF-16 text without a mark
    // is read in machine order.
    const GBuffer& bytes = text.GetEncodedBuffer();
    GMemoryInStream memory(bytes);
    GDictBufferReader<GBuffer, GString> reader(*fStored, GString("#BEGINPREFS"), GString("#ENDPREFS"));
    reader.ReadDict(memory, const_cast<GEncoding*>(text.GetEncoding()));
    ReadDict();
}

GPrefMemoryModule::~GPrefMemoryModule() = default;

void GPrefMemoryModule::ReadDict()
{
    SetDirty(false);
    GetTable() = *fStored;
}

void GPrefMemoryModule::WriteDict()
{
    if (!IsDirty())
        return;
    *fStored = GetTable();
    SetDirty(false);
}

void GPrefMemoryModule::GetPrefsData(GString& out) const
{
    GBuffer bytes;
    {
        GMemoryOutStream memory(bytes);
        GetPrefsDataToStream(memory, GUnicodeEncoding::GetRequiredInstance());
    }
    // Not composed: the values come back as they were stored.
    out.Set(bytes, GUnicodeEncoding::GetRequiredInstance(), false);
}
