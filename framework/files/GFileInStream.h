// GFileInStream: reads a file.
//
// Clones share one open file object and each keeps its own position, so
// they read the file independently; reads take the file object's mutex, so
// clones may be used from different threads (each clone itself belongs to
// one thread). The file opens with a whole-file read lock.
#pragma once

#include "GFileBase.h"
#include "GInStream.h"
#include "GSmartPtr.h"
#include "PUNIXFileImp.h"

class GPathName;

class GFileInStream : public GInStream {
public:
    using FileType = GFileBase<PUNIXFileImp>;

    // Opens the file for reading; a missing or unreadable file throws.
    explicit GFileInStream(const GPathName& path);
    // Shares a file object (opened by its owner) from position 0.
    explicit GFileInStream(const GSmartPtr<FileType>& file);
    ~GFileInStream() override;

    GInStream* CreateClone() const override;
    // -1 at the end of the file and for n below 1.
    int Read(GBuffer& out, int n) override;
    long long Skip(long long n) override;
    void Reset() override;
    virtual long long GetLength() const;

    long long GetPos() const { return fPosition; }
    void SetPos(long long position) { fPosition = position; }
    const GSmartPtr<FileType>& GetFile() const { return fFile; }

private:
    GFileInStream(const GFileInStream& other) = default;

    GSmartPtr<FileType> fFile;
    long long fPosition = 0;
};
