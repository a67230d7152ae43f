// The PDF export preferences of an export command: loaded from a job-options
// file, then adjusted.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"

class IDFile;

class IPDFExportPrefs : public IPMUnknown {
public:
    enum { kDefaultIID = IID_IPDFEXPORTPREFS };

    // Reads the job-options file into these preferences; kSuccess when it
    // could be read.
    virtual ErrorCode LoadFromFile(const IDFile& jobOptions) = 0;

    virtual void SetUseDocumentBleed(bool use) = 0;
    virtual int32 GetUseDocumentBleed() const = 0;
    // Bleed amounts, in points.
    virtual void SetBleedTop(PMReal value) = 0;
    virtual void SetBleedBottom(PMReal value) = 0;
    virtual void SetBleedInside(PMReal value) = 0;
    virtual void SetBleedOutside(PMReal value) = 0;
    virtual PMReal GetBleedTop() const = 0;
    virtual PMReal GetBleedBottom() const = 0;
    virtual PMReal GetBleedInside() const = 0;
    virtual PMReal GetBleedOutside() const = 0;

    virtual void SetIncludeSlug(bool include) = 0;
    virtual int32 GetIncludeSlug() const = 0;
    // Reads back 1 when spreads are exported.
    virtual void SetSpreads(bool spreads) = 0;
    virtual int32 GetSpreads() const = 0;

    // Printer marks.
    virtual void SetCropMarks(bool on) = 0;
    virtual void SetBleedMarks(bool on) = 0;
    virtual void SetRegistrationMarks(bool on) = 0;
    virtual void SetColorBars(bool on) = 0;
    virtual void SetPageInformation(bool on) = 0;
    virtual int32 GetCropMarks() const = 0;
    virtual int32 GetBleedMarks() const = 0;
    virtual int32 GetRegistrationMarks() const = 0;
    virtual int32 GetColorBars() const = 0;
    virtual int32 GetPageInformation() const = 0;
    // Offset of the marks from the page and their line weight, in points.
    virtual void SetMarkOffset(PMReal value) = 0;
    virtual void SetMarkWeight(PMReal value) = 0;
    virtual PMReal GetMarkOffset() const = 0;
    virtual PMReal GetMarkWeight() const = 0;
};

#pragma GCC visibility pop
