// GFileOutStream: writes a file from its start.
//
// The stream owns its file object, or borrows one that stays open after it.
// It takes no lock: an output stream belongs to one thread. The file opens
// with a whole-file write lock, so a second writer (in another process)
// is refused.
//
// Without truncation an existing file keeps its length: a shorter new
// content leaves the old tail in place. Pass true unless that is wanted.
#pragma once

#include "GAutoPtr.h"
#include "GFileBase.h"
#include "GOutStream.h"
#include "PUNIXFileImp.h"

class GPathName;

class GFileOutStream : public GOutStream {
public:
    using FileType = GFileBase<PUNIXFileImp>;

    // Creates a missing file (and its folders) and opens it for writing.
    GFileOutStream(const GPathName& path, bool truncate);
    // Borrows an open file object; writing starts at its beginning.
    explicit GFileOutStream(FileType* file);
    // Takes over the file object, and its ownership when `file` owned it.
    explicit GFileOutStream(GAutoPtr<FileType, GDeletePtr> file);
    ~GFileOutStream() override;

    GFileOutStream(const GFileOutStream&) = delete;
    GFileOutStream& operator=(const GFileOutStream&) = delete;

    int Write(const GBuffer& data) override;
    // Moves the next write n bytes on; the gap is left to the system.
    long long Skip(long long n) override;
    // The next write overwrites from the start.
    void Reset() override;
    void Flush() override;
    virtual long long GetLength() const;

    FileType* GetFile() const { return fFile.Get(); }

private:
    GAutoPtr<FileType, GDeletePtr> fFile;
};
