// GTypeEnums: the kinds of data that stream detection tells apart.
#pragma once

// A holder that cannot be instantiated, its constructor deleted, for one enumeration of the data
// kinds that stream detection tells apart: documents, images, several font formats, colour
// profiles and XML, with cNotImplemented at zero.
class GTypeEnums {
public:
    GTypeEnums() = delete;

    enum Types {
        cNotImplemented = 0,
        cEmpty = 1,
        cPDF = 2,
        cPostScript = 3,
        cEPS = 4,
        cJPEG = 5,
        cGIF = 6,
        cTIFF = 7,
        cBitmap = 8,
        cCMap = 9,
        cMMType1 = 10,
        cWinType1 = 11,
        cPSType1 = 12,
        cOpenTypeCFF = 13,
        cTrueType = 14,
        cOpenTypeCFFTrueType = 15,
        cTrueTypeCollection = 16,
        cType1MacSFNT = 17,
        cTrueTypeMac = 18,
        cICCProfile = 19,
        cFontMetrics = 20,
        cXML = 21,
    };
};
