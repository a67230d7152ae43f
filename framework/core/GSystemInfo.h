// GSystemInfo: a plain-text report of the machine, bundle versions and the
// memory size. The platform layer installs the object at start and removes
// it at stop; before and after, GetInstance() is null.
#pragma once

#include "GPathName.h"
#include "GString.h"

#include <cstdint>

class GSystemInfo {
public:
    // Only the physical memory size is filled in.
    struct MemoryInfo {
        int32_t fLength = 0;
        int32_t fPhysicalMemoryMB = 0;
        int32_t fAvailablePhysicalMemoryMB = 0;
        int32_t fVirtualMemoryMB = 0;
        int32_t fAvailableVirtualMemoryMB = 0;
    };

    GSystemInfo() = default;
    GSystemInfo(const GSystemInfo&) = delete;
    GSystemInfo& operator=(const GSystemInfo&) = delete;

    // Each report operation appends lines to `report`.
    virtual void AddProcessorInfo(GString& report) = 0;
    virtual void AddOSVersionInfo(GString& report) = 0;
    virtual void AddMemoryInfo(GString& report) = 0;
    // `folder` joined with `name` when a file exists there, else empty.
    virtual GPathName FindDLL(const GPathName& folder, const GString& name) = 0;
    // The short version text of the bundle at `path`; empty when none.
    virtual GString GetDLLVersion(const GPathName& path) = 0;
    virtual void GetMemoryInfo(MemoryInfo& info) = 0;
    // Physical cores; 0 when unknown.
    virtual int GetNumberOfProcessors() = 0;
    virtual ~GSystemInfo() = default;

    // label + TAB + value + unit + LF.
    static void AddInfo(GString& report, const GString& label, const GString& value, const GString& unit);
    static void AddInfo(GString& report, const GString& label, int value);

    static GSystemInfo* GetInstance() { return sInstance; }
    // Deletes the installed object, then keeps `info` (which may be null).
    static void SetInstance(GSystemInfo* info);

private:
    static GSystemInfo* sInstance;
};
