// PMacXSystemInfo: the machine report from the kernel's own texts (/proc),
// bundle versions from the information file of a bundle (Foundation).
#pragma once

#include "GSystemInfo.h"

class PMacXSystemInfo : public GSystemInfo {
public:
    PMacXSystemInfo() = default;
    ~PMacXSystemInfo() override = default;

    void AddProcessorInfo(GString& report) override;
    // "SystemVersion: " TAB major.minor.patch LF.
    void AddOSVersionInfo(GString& report) override;
    // Nothing: the memory line is part of the processor report.
    void AddMemoryInfo(GString& report) override;
    GPathName FindDLL(const GPathName& folder, const GString& name) override;
    GString GetDLLVersion(const GPathName& path) override;
    void GetMemoryInfo(MemoryInfo& info) override;
    int GetNumberOfProcessors() override;
};
