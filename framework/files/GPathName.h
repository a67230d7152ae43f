// GPathName: the value type of every file and folder path.
//
// A path is held in one portable form: components separated by "/", an
// absolute path beginning with "/", the empty string for the empty path. On
// this platform the portable form is also the POSIX and the native form; a
// ":" inside a component stands for a "/" inside a classic name. Other forms
// (classic colon paths, Win32, UNC, device-independent, file URLs) are made
// on demand.
//
// Every setter normalises: "." components go, a ".." folds the component
// before it unless that one is ".." or empty (so ".." never climbs past the
// root), and trailing "/"s go, but for the root "/". A path that is
// already normal is kept as it was given. Text that is not valid Unicode, or
// that holds a NUL, is refused with 40068 ("Invalid path") and leaves the
// path as it was.
//
// Comparison and hashing ignore case, so a path can key a GDict.
//
// Joining names that come from outside (archive entries, names read from
// files or sent by other processes) must go through IsSafeName /
// AppendSafeName: a plain Append or operator/ lets "..", "a/../../b" or a
// name with a "/" in it lead out of the folder it is joined to.
//
// A path value has no lock: it is used by one thread at a time.
#pragma once

#include "GString.h"
#include "PMachOPathNameImp.h"

#include <cstdint>

class GPathName : public PMachOPathNameImp {
public:
    using GRelocatableTag = void;

    enum : int32_t {
        cFilesOnDifferentVolumesID = 40033,
        cPathNotRelativeID = 40066,
        cPathNotAbsoluteID = 40067,
        cInvalidPathID = 40068,
        cURLNotSupportedID = 40090,
    };

    // Syntax bits of CreateValidFileName.
    enum : int {
        cCFMSyntax = 1,
        cMachOSyntax = 2,
        cWin32Syntax = 4,
        cUNIXSyntax = 8,
    };

    static const GPathName cEmptyPathName;

    GPathName();
    GPathName(const GString& path);
    // ASCII text; other bytes are refused with 40068.
    GPathName(const char* path);
    // The copy has no cached file reference.
    GPathName(const GPathName& other);
    // Copies the string and drops this path's cached reference.
    GPathName& operator=(const GPathName& other);
    ~GPathName() override;

    // ---- Storage (the platform classes read and write through these) ----

    const GString& GetPortablePath() const override;
    // Unchanged: no normalising, and the cached reference stays.
    void SetPortablePath(const GString& path) const override;
    // Drops the cached reference and stores the normalised text.
    void SetCrossPlatformString(const GString& path) override;
    // The POSIX form is the portable one.
    void ConvertPortableToMachO(const GString& in, GString& out) const override;
    void ConvertMachOToPortable(const GString& in, GString& out) const override;
    virtual const GString& GetCrossPlatformString() const;
    // An empty path stays empty; every "/" becomes a backslash.
    virtual void ConvertPortableToWin32(const GString& in, GString& out) const;
    // Strips a long-path prefix (backslash backslash ? backslash, and "UNC"
    // backslash after it), then every backslash becomes "/".
    virtual void ConvertWin32ToPortable(const GString& in, GString& out) const;
    // Classic colon paths: "Volume:folder:file"; a relative one begins with
    // ":" (or is a single name); ".." is an empty component.
    virtual void ConvertPortableToCFM(const GString& in, GString& out) const;
    virtual void ConvertCFMToPortable(const GString& in, GString& out) const;
    virtual void ConvertPortableToUNIX(const GString& in, GString& out) const;
    virtual void ConvertUNIXToPortable(const GString& in, GString& out) const;
    // The text as a path would hold it; throws 40068 as the setters do.
    virtual GString GetNormalizedPortablePathFrom(const GString& path) const;

    bool IsEmpty() const { return fPath.IsEmpty(); }
    void Clear();
    int GetHash() const { return PMachOPathNameImp::GetHash(); }
    // The position of the first ":", or -1.
    int CheckCrossPlatformString(const GString& path) const;

    // ---- Forms of the path ----

    GString GetNativePathString() const;
    void SetNativePathString(const GString& path);
    GString GetMachOPathString() const;
    void SetMachOPathString(const GString& path);
    GString GetCFMPathString() const;
    void SetCFMPathString(const GString& path);
    GString GetWin32PathString() const;
    void SetWin32PathString(const GString& path);
    GString GetUNCPathString() const;
    void SetUNCPathString(const GString& path);
    GString GetDIPathString() const;
    // Refuses "http://" and "ftp://" texts with 40090.
    void SetDIPathString(const GString& path);
    // "file://" and the absolute path (a relative one under the current
    // folder), with spaces as "%20" and "&" as "&amp;"; nothing else is
    // escaped, as the receivers of these URLs expect.
    GString GetURLPathString() const;

    // ---- Parts of the path (positions in UTF-16 units) ----

    bool HasRootPath() const;
    // "/" for an absolute path, else the empty path.
    GPathName GetRootPath() const;
    // The path without its leading "/".
    GPathName GetRelativePath() const;
    bool HasLeaf() const;
    GString GetLeaf() const;
    // The leaf up to its last "." (the whole leaf when that "." is its first
    // character or there is none).
    GString GetLeafWithoutExtension() const;
    // The text after the leaf's last ".", when that "." is neither the
    // leaf's first nor its last character.
    GString GetExtension() const;
    // The leaf has a "." after its first character ("name." has one, though
    // its extension is empty).
    bool HasExtension() const;
    bool HasBranch() const;
    // The path without its leaf: "/a/b" gives "/a", "/a" gives "/".
    GPathName GetBranch() const;
    GPathName GetMachOBranch() const;
    // The first `position` characters, less the "/" before a leaf; 1 gives
    // the first character, -1 the whole path, anything else below 2 the
    // empty path.
    GPathName GetPartialPath(int position) const;
    // Components below the root; a path on another volume does not count
    // "/Volumes/<name>".
    int GetNumberOfComponents() const;
    // Whole components, ignoring case: "/a/b" starts with "/A" but "/ab"
    // does not start with "/a".
    bool StartsWith(const GPathName& prefix) const;
    // The relative path that leads from `base` to this path; both must be
    // absolute (40067).
    GPathName GetRelativePathFrom(const GPathName& base) const;

    // ---- Changing the path ----

    // The path, a "/" unless it ends with one, then the text; normalised.
    void Append(const GString& relative);
    // Append; an absolute right side throws 40066 and changes nothing.
    GPathName& operator/=(const GPathName& right);
    // An empty path left after removing the leaf takes the text unchanged
    // (not normalised).
    void ReplaceLeaf(const GString& leaf);
    void ReplaceExtension(const GString& extension);
    void ReplaceLeafWithoutExtension(const GString& name);
    // Replaces every character that the chosen syntax does not allow in a
    // file name: cWin32Syntax, else cCFMSyntax (with cMachOSyntax or
    // cUNIXSyntax as well: both ":" and "/"), else "/" alone.
    static void CreateValidFileName(GString& name, int syntaxMask, unsigned short replacement);

    // ---- Names from outside ----

    // A single component that stays inside the folder it is joined to: not
    // empty, not "." or "..", no "/", no NUL, valid Unicode.
    static bool IsSafeName(const GString& name);
    // One or more safe names separated by single "/"s: relative, no empty,
    // "." or ".." component.
    static bool IsSafeRelativePath(const GString& relative);
    // Append of a safe name (safe relative path); anything else throws 40068
    // and changes nothing.
    void AppendSafeName(const GString& name);
    void AppendSafeRelativePath(const GString& relative);

private:
    // The normalised form of `path` into `normalized`; false (and nothing
    // written) when the text is normal already. Throws 40068 for text that
    // is not a valid path.
    static bool Normalize(const GString& path, GString& normalized);
    GPathName& AppendChecked(const GPathName& right);

    mutable GString fPath;
};

bool operator==(const GPathName& a, const GPathName& b);
bool operator!=(const GPathName& a, const GPathName& b);
// A copy of the left side with the right side appended; an absolute right
// side throws 40066.
GPathName operator/(const GPathName& left, const GPathName& right);

// Kept for callers that state a condition; does nothing.
void CheckCondition(bool condition);
