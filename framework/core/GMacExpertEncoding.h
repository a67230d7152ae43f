// GMacExpertEncoding: the PDF MacExpertEncoding (small capitals, old-style
// figures, fractions and ligatures of expert fonts). Its characters come from
// the glyph names, so it is built after GUnicodeEncoding::Initialize.
#pragma once

#include "GSharedObject.h"
#include "GSimpleEncoding.h"

class GMacExpertEncoding : public GSimpleEncoding {
public:
    using GEncoding::ConvertTo;

    GMacExpertEncoding();
    ~GMacExpertEncoding() override;

    // The registered instance, without a reference (null before start-up
    // and after shut-down).
    static GMacExpertEncoding* GetInstance();
    // References the new instance and releases the one registered before.
    static void SetInstance(GMacExpertEncoding* encoding);

private:
    static GSharedObject<GMacExpertEncoding> sMacExpertEncoding;
};
