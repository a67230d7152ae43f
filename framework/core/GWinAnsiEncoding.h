// GWinAnsiEncoding: the PDF WinAnsiEncoding, with tab, line feed and
// carriage return as themselves and every otherwise unused byte from 0x21 on
// drawn as a bullet. The bullet, the space and the hyphen each convert back
// to their own byte (0x95, 0x20, 0x2D), not to the other bytes drawn alike.
#pragma once

#include "GSharedObject.h"
#include "GSimpleEncoding.h"

class GWinAnsiEncoding : public GSimpleEncoding {
public:
    using GEncoding::ConvertTo;

    GWinAnsiEncoding();
    ~GWinAnsiEncoding() override;

    // The registered instance, without a reference (null before start-up
    // and after shut-down).
    static GWinAnsiEncoding* GetInstance() { return sWinAnsiEncoding.Get(); }
    // References the new instance and releases the one registered before.
    static void SetInstance(GWinAnsiEncoding* encoding);

private:
    static GSharedObject<GWinAnsiEncoding> sWinAnsiEncoding;
};
