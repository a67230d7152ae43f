#include "PMacXProcessInfo.h"

#include "GASCIIEncoding.h"
#include "GUTF8Encoding.h"

#include <dirent.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

std::string ProcPath(int pid, const char* leaf)
{
    return "/proc/" + std::to_string(pid) + "/" + leaf;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ReadWholeFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

// Parent id and command name from /proc/<pid>/stat. The name may hold
// spaces and parentheses, so the fields after it start at the last ')'.
bool ReadStat(int pid, int& parent, std::string& command)
{
    std::string stat;
    if (!ReadWholeFile(ProcPath(pid, "stat"), stat))
        return false;
    const size_t open = stat.find('(');
    const size_t close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    command = stat.substr(open + 1, close - open - 1);
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    rest >> state >> parent;
    return static_cast<bool>(rest);
}

// The thread group ("Tgid:") and the real user id (the first field of
// "Uid:") from one read of /proc/<pid>/status; each flag tells whether its
// line was found.
struct StatusIds {
    bool fHasGroup = false;
    long fGroup = 0;
    bool fHasUid = false;
    uid_t fUid = 0;
};

StatusIds ReadStatusIds(int pid)
{
    StatusIds ids;
    std::ifstream in(ProcPath(pid, "status"));
    std::string line;
    while (std::getline(in, line) && !(ids.fHasGroup && ids.fHasUid)) {
        if (line.compare(0, 5, "Tgid:") == 0) {
            char* end = nullptr;
            ids.fGroup = std::strtol(line.c_str() + 5, &end, 10);
            ids.fHasGroup = end != line.c_str() + 5;
        } else if (line.compare(0, 4, "Uid:") == 0) {
            ids.fUid = static_cast<uid_t>(std::strtoul(line.c_str() + 4, nullptr, 10));
            ids.fHasUid = true;
        }
    }
    return ids;
}

bool ReadRealUid(int pid, uid_t& uid)
{
    const StatusIds ids = ReadStatusIds(pid);
    uid = ids.fUid;
    return ids.fHasUid;
}

// Another user's process exists too: the signal is refused with EPERM.
bool Signalable(int pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::string ExecutableName(int pid)
{
    char target[PATH_MAX];
    const ssize_t length = ::readlink(ProcPath(pid, "exe").c_str(), target, sizeof target - 1);
    if (length > 0) {
        std::string path(target, static_cast<size_t>(length));
        static const std::string cDeleted = " (deleted)";
        if (path.size() > cDeleted.size()
            && path.compare(path.size() - cDeleted.size(), cDeleted.size(), cDeleted) == 0)
            path.resize(path.size() - cDeleted.size());
        const std::string name = BaseName(path);
        if (!name.empty())
            return name;
    }
    // Another user's process: argv[0] is still readable.
    std::string commandLine;
    if (!ReadWholeFile(ProcPath(pid, "cmdline"), commandLine) || commandLine.empty())
        return std::string();
    std::string first = commandLine.substr(0, commandLine.find('\0'));
    first = first.substr(0, first.find(' '));
    return BaseName(first);
}

// Whether the id is a running process, from what its status told: the
// signal also reaches a thread by its own id, so a dead process's id taken
// by some thread would still read as running; only the leader of a thread
// group is a process.
bool IsProcess(int pid, const StatusIds& ids)
{
    if (ids.fHasGroup)
        return ids.fGroup == pid;
    // No status to read: either the process has just ended or /proc hides
    // other users' processes; the signal tells which.
    return Signalable(pid);
}

// The first 16 bytes of the name a process table search goes by.
std::string WantedCommand(const GString& name)
{
    // Before the encodings exist, the stored bytes stand for the ASCII form.
    const GASCIIEncoding* encoding = GASCIIEncoding::GetInstance();
    const GBuffer ascii = encoding ? name.GetBuffer(encoding) : name.GetEncodedBuffer();
    return std::string(reinterpret_cast<const char*>(ascii.GetBytes()), static_cast<size_t>(ascii.GetLength()));
}

// As strncmp over 16 characters: a longer name matches on its first 16, a
// shorter one only a command name of its own length.
bool CommandMatches(const std::string& command, const std::string& wanted)
{
    return std::strncmp(command.c_str(), wanted.c_str(), PMacXProcessInfo::cCommandLength) == 0;
}

} // namespace

bool PMacXProcessInfo::ReadProcessTable(bool onlyCurrentUser, std::vector<Record>& out)
{
    out.clear();
    // One pass over /proc: no size to ask for first, so no retry loop.
    DIR* folder = ::opendir("/proc");
    if (!folder)
        return false;
    const uid_t self = ::getuid();
    while (const dirent* entry = ::readdir(folder)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || pid <= 0 || pid > INT_MAX)
            continue;
        Record record;
        record.fPid = static_cast<int>(pid);
        std::string kernelName;
        // A process that ended meanwhile is skipped.
        if (!ReadStat(record.fPid, record.fParentPid, kernelName))
            continue;
        if (onlyCurrentUser) {
            uid_t uid = 0;
            if (!ReadRealUid(record.fPid, uid) || uid != self)
                continue;
        }
        record.fExecutableName = ExecutableName(record.fPid);
        // The kernel's name only where it is not cut short, or as the last resort.
        const std::string& source = !record.fExecutableName.empty() ? record.fExecutableName : kernelName;
        record.fCommand = source.substr(0, cCommandLength);
        out.push_back(std::move(record));
    }
    ::closedir(folder);
    std::sort(out.begin(), out.end(), [](const Record& a, const Record& b) { return a.fPid < b.fPid; });
    return true;
}

void PMacXProcessInfo::GetProcessID(const GString& name, GTable<int>& out, bool onlyCurrentUser)
{
    out.RemoveAll();
    const std::string wanted = WantedCommand(name);
    std::vector<Record> table;
    if (!ReadProcessTable(onlyCurrentUser, table))
        return;
    for (const Record& record : table) {
        if (CommandMatches(record.fCommand, wanted))
            out.AddItem(record.fPid);
    }
}

void PMacXProcessInfo::GetProcessList(GTable<GString>& out, bool onlyCurrentUser)
{
    out.RemoveAll();
    std::vector<Record> table;
    if (!ReadProcessTable(onlyCurrentUser, table))
        return;
    for (const Record& record : table) {
        if (!record.fExecutableName.empty())
            out.AddItem(GString(record.fExecutableName.c_str(), GUTF8Encoding::GetInstance()));
        else
            out.AddItem(GString(record.fCommand.c_str()));
    }
}

int PMacXProcessInfo::GetCurrentProcessID()
{
    return static_cast<int>(::getpid());
}

bool PMacXProcessInfo::IsRunning(int pid)
{
    if (pid <= 0 || !Signalable(pid))
        return false;
    return IsProcess(pid, ReadStatusIds(pid));
}

bool PMacXProcessInfo::IsOfCurrentUser(int pid)
{
    if (pid <= 0 || !Signalable(pid))
        return false;
    const StatusIds ids = ReadStatusIds(pid);
    return IsProcess(pid, ids) && ids.fHasUid && ids.fUid == ::getuid();
}

bool PMacXProcessInfo::IsProgramOfCurrentUser(int pid, const GString& name)
{
    if (!IsOfCurrentUser(pid))
        return false;
    std::string command = ExecutableName(pid);
    if (command.empty()) {
        int parent = 0;
        if (!ReadStat(pid, parent, command))
            return false;
    }
    return CommandMatches(command.substr(0, cCommandLength), WantedCommand(name));
}

GTable<int> PMacXProcessInfo::GetChildProcessIDs(int pid)
{
    GTable<int> children;
    std::vector<Record> table;
    if (!ReadProcessTable(true, table))
        return children;
    for (const Record& record : table) {
        if (record.fParentPid == pid)
            children.AddItem(record.fPid);
    }
    return children;
}
