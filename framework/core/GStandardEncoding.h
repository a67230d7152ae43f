// GStandardEncoding: the PDF StandardEncoding (the Latin text encoding of
// Type 1 fonts). Its characters come from the glyph names, so it is built
// after GUnicodeEncoding::Initialize.
#pragma once

#include "GSharedObject.h"
#include "GSimpleEncoding.h"

class GStandardEncoding : public GSimpleEncoding {
public:
    using GEncoding::ConvertTo;

    GStandardEncoding();
    ~GStandardEncoding() override;

    // The registered instance, without a reference (null before start-up
    // and after shut-down).
    static GStandardEncoding* GetInstance();
    // References the new instance and releases the one registered before.
    static void SetInstance(GStandardEncoding* encoding);

private:
    static GSharedObject<GStandardEncoding> sStandardEncoding;
};
