// GMacRomanEncoding: the PDF MacRomanEncoding, with the control characters
// 0x01 to 0x1F and 0x7F as themselves.
#pragma once

#include "GSharedObject.h"
#include "GSimpleEncoding.h"

class GMacRomanEncoding : public GSimpleEncoding {
public:
    using GEncoding::ConvertTo;

    GMacRomanEncoding();
    ~GMacRomanEncoding() override;

    // The registered instance, without a reference (null before start-up
    // and after shut-down).
    static GMacRomanEncoding* GetInstance() { return sMacRomanEncoding.Get(); }
    // References the new instance and releases the one registered before.
    static void SetInstance(GMacRomanEncoding* encoding);

private:
    static GSharedObject<GMacRomanEncoding> sMacRomanEncoding;
};
