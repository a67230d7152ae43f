// GFileBase: the framework's file object, a descriptor (Imp) with the state
// that Imp asks its owner for: the path, the open mode, a cached position
// and length, and a recursive mutex for the streams that share the object.
//
// Seeks are lazy: a stream records the position it wants in the cached
// position and sets the pending flag; the next transfer seeks first.
//
// Every operation that reaches the descriptor or the file system runs with
// the file's path as the exception location.
#pragma once

#include "GBuffer.h"
#include "GException.h"
#include "GExceptionLocation.h"
#include "GFileSystem.h"
#include "GMutex.h"
#include "GPathName.h"
#include "GSmartPtr.h"

template <class Imp> class GFileBase : public Imp {
public:
    // Nothing is opened here.
    GFileBase(const GPathName& path, bool removeWhenClosed)
        : fPath(path)
        , fRemoveWhenClosed(removeWhenClosed)
        , fMutex(new GMutex)
    {
    }

    // Closes the file (and removes it when asked); a failure of either is
    // dropped, so that destruction always completes.
    ~GFileBase() override
    {
        try {
            GExceptionLocation location(fPath);
            Imp::Close();
            if (fRemoveWhenClosed)
                GFileSystem::RemoveFile(fPath);
        } catch (const GException&) {
        }
    }

    GFileBase(const GFileBase&) = delete;
    GFileBase& operator=(const GFileBase&) = delete;

    // Opens with the mode and remembers it; the file counts as open.
    void OpenFile(int mode)
    {
        GExceptionLocation location(fPath);
        // The path is resolved once for all the steps of the open.
        const GPathName::FSRefUse use(fPath);
        fOpenMode = mode;
        fReopenWritable = false;
        Imp::Open(mode);
        fIsOpen = true;
    }

    // Up to n bytes into `out` (emptied first); 0 at the end of the file
    // and for n below 1.
    int Read(GBuffer& out, int n) const
    {
        out.SetLength(0);
        if (n < 1)
            return 0;
        GExceptionLocation location(fPath);
        SeekIfPending();
        return Imp::Read(out, n);
    }

    // All of `data`, or an exception. An empty buffer neither seeks nor
    // writes.
    int Write(const GBuffer& data)
    {
        GExceptionLocation location(fPath);
        if (fReopenWritable) {
            fPositionPending = fCachedPos != 0;
            fReopenWritable = false;
            Imp::Reopen(fOpenMode);
        }
        if (data.GetLength() == 0)
            return 0;
        SeekIfPending();
        return Imp::Write(data);
    }

    // The length, asked of the system once and then kept (writes raise it).
    long long GetFileLength() const
    {
        if (fCachedLength == -1) {
            GExceptionLocation location(fPath);
            // Asking moves the descriptor and forgets the cached position;
            // a seek that is still due must survive that.
            const long long position = fCachedPos;
            fCachedLength = Imp::GetLength();
            if (position != -1)
                fCachedPos = position;
        }
        return fCachedLength;
    }

    // Records where the next transfer starts.
    void MoveTo(long long position) const
    {
        if (position != fCachedPos) {
            fCachedPos = position;
            fPositionPending = true;
        }
    }

    // ---- The callbacks of the descriptor ----

    long long GetPos() const override
    {
        if (fCachedPos == -1)
            fCachedPos = Imp::GetFilePosition();
        return fCachedPos;
    }
    const GPathName& GetFilePath() const override { return fPath; }
    long long GetCachedPos() const override { return fCachedPos; }
    void SetCachedPos(long long position) const override { fCachedPos = position; }
    long long GetCachedLength() const override { return fCachedLength; }
    void SetCachedLength(long long length) const override { fCachedLength = length; }
    bool GetReopenWritable() const override { return fReopenWritable; }

    virtual bool GetIsOpen() const { return fIsOpen; }
    virtual void SetIsOpen(bool open) const { fIsOpen = open; }

    int GetOpenMode() const { return fOpenMode; }
    void SetOpenMode(int mode) { fOpenMode = mode; }
    void SetReopenWritable(bool reopen) { fReopenWritable = reopen; }
    bool IsPositionPending() const { return fPositionPending; }
    void SetPositionPending(bool pending) const { fPositionPending = pending; }
    GMutex& GetMutex() const { return *fMutex; }

private:
    void SeekIfPending() const
    {
        if (fPositionPending) {
            Imp::SetFilePosition();
            fPositionPending = false;
        }
    }

    GPathName fPath;
    bool fReopenWritable = false;
    int fOpenMode = 0;
    bool fRemoveWhenClosed;
    mutable bool fIsOpen = false;
    mutable bool fPositionPending = false;
    mutable long long fCachedPos = 0;
    mutable long long fCachedLength = -1;
    GSmartPtr<GMutex> fMutex;
};
