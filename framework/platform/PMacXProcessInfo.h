// PMacXProcessInfo: processes from the kernel's process table (/proc).
//
// The short command name of a process is the first 16 bytes of the base name
// of its executable (/proc/<pid>/exe, else the first word of its command
// line), not the kernel's command name, which keeps only 15 characters: the
// listeners are named "PrinterProcessor" and must be found by that name.
#pragma once

#include "GProcessInfo.h"

#include <string>
#include <vector>

class PMacXProcessInfo : public GProcessInfo {
public:
    struct Record {
        int fPid = 0;
        int fParentPid = 0;
        // At most 16 bytes.
        std::string fCommand;
        // Base name of the executable; empty when it cannot be read.
        std::string fExecutableName;
    };

    PMacXProcessInfo() = default;
    ~PMacXProcessInfo() override = default;

    void GetProcessID(const GString& name, GTable<int>& out, bool onlyCurrentUser) override;
    void GetProcessList(GTable<GString>& out, bool onlyCurrentUser) override;
    int GetCurrentProcessID() override;
    bool IsRunning(int pid) override;
    bool IsOfCurrentUser(int pid) override;
    bool IsProgramOfCurrentUser(int pid, const GString& name) override;
    GTable<int> GetChildProcessIDs(int pid) override;

    // The process table, in ascending id order; false when it cannot be read.
    // Processes that end during the scan are left out.
    static bool ReadProcessTable(bool onlyCurrentUser, std::vector<Record>& out);

    static constexpr int cCommandLength = 16;
};
