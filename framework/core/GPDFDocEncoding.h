// GPDFDocEncoding: the PDF PDFDocEncoding, with tab, line feed and carriage
// return as themselves. The byte named "fraction" (0x87) is read as the
// division sign and "minus" (0x8A) as the hyphen-minus, as the documents
// that use them expect.
#pragma once

#include "GSharedObject.h"
#include "GSimpleEncoding.h"

class GPDFDocEncoding : public GSimpleEncoding {
public:
    using GEncoding::ConvertTo;

    GPDFDocEncoding();
    ~GPDFDocEncoding() override;

    // The registered instance, without a reference (null before start-up
    // and after shut-down).
    static GPDFDocEncoding* GetInstance();
    // References the new instance and releases the one registered before.
    static void SetInstance(GPDFDocEncoding* encoding);

private:
    static GSharedObject<GPDFDocEncoding> sPDFDocEncoding;
};
