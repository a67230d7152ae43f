// GProcessInfo: which processes run, under which ids. The platform layer
// installs the object at start and removes it at stop; before and after,
// GetInstance() is null.
#pragma once

#include "GString.h"
#include "GTable.h"

class GProcessInfo {
public:
    GProcessInfo() = default;
    GProcessInfo(const GProcessInfo&) = delete;
    GProcessInfo& operator=(const GProcessInfo&) = delete;
    virtual ~GProcessInfo() = default;

    // Empties `out`, then adds the id of every process whose short command
    // name equals `name` in its first 16 characters.
    virtual void GetProcessID(const GString& name, GTable<int>& out, bool onlyCurrentUser) = 0;
    // Empties `out`, then adds one executable name per process.
    virtual void GetProcessList(GTable<GString>& out, bool onlyCurrentUser) = 0;
    virtual int GetCurrentProcessID() = 0;
    // False for ids of 0 or less and for ids of threads that are not a
    // process of their own; processes of other users count.
    virtual bool IsRunning(int pid) = 0;
    // True for a running process (as IsRunning) whose real user is the
    // current user.
    virtual bool IsOfCurrentUser(int pid) = 0;
    // True for a process of the current user (as IsOfCurrentUser) whose
    // short command name matches `name` as GetProcessID matches it. Looks
    // at that one process only, not at the whole table.
    virtual bool IsProgramOfCurrentUser(int pid, const GString& name) = 0;
    // The current user's processes whose parent is `pid`.
    virtual GTable<int> GetChildProcessIDs(int pid) = 0;

    static GProcessInfo* GetInstance() { return sProcessInfo; }
    // Deletes the installed object, then keeps `info` (which may be null).
    static void SetInstance(GProcessInfo* info);

private:
    static GProcessInfo* sProcessInfo;
};
