// GBufferedInStreamDecorator: gives any input stream the ability to unread
// and roll back.
//
// The source is read in blocks of the caller's size. Three blocks of storage
// exist at most, and they only change roles by exchanging storage: the
// current block is being read, the previous one is kept so that Unread can
// reach back into it, and the fill block is scratch room for the next read.
// So a decorator can go back over the bytes of the current block before the
// read position plus the whole previous block, and no further.
#pragma once

#include "GAutoPtr.h"
#include "GBuffer.h"
#include "GBufferedInStream.h"

#include <cstdint>

class GBufferedInStreamDecorator : public GBufferedInStream {
public:
    // Borrows the source: the caller keeps it alive and deletes it.
    GBufferedInStreamDecorator(GInStream& source, int blockSize);
    // Owns the source and deletes it with itself; it must not be null.
    GBufferedInStreamDecorator(GInStream* source, int blockSize);
    // The copy owns a clone of the source and reads on from the same place.
    // Throws a GException when the source cannot be cloned.
    GBufferedInStreamDecorator(const GBufferedInStreamDecorator& other);
    ~GBufferedInStreamDecorator() override;

    // Null when the source cannot be cloned.
    GInStream* CreateClone() const override;
    int Read(GBuffer& out, int n) override;
    void Reset() override;
    int Unread(int n) override;
    void SetRollBackPoint() override;
    int RollBack() override;

protected:
    // Makes the next block current; false when no further block can be had.
    bool SwapAndFillBuffer();
    // Appends up to n bytes of the current block to `out`, advances the read
    // position and lowers n by the count taken.
    void ReadFromCache(GBuffer& out, int& n);
    // Adds n to the roll-back count while a point is set; returns the count.
    int RegisterRollbackChars(int n);

private:
    GBufferedInStreamDecorator(const GBufferedInStreamDecorator& other, GInStream* sourceClone);

    int32_t fBlockSize;
    GAutoPtr<GInStream> fSource;
    GBuffer fCurrentBlock;
    GBuffer fPreviousBlock;
    GBuffer fFillBlock;
    // True while reading has moved back into the previous block; the newer
    // block then sits in fPreviousBlock.
    bool fInPreviousBlock;
    // Into fCurrentBlock; fReadPosition is null until the first fill.
    const unsigned char* fReadPosition;
    const unsigned char* fBlockStart;
    const unsigned char* fBlockEnd;
    // Bytes read since the roll-back point, -1 when no point is set.
    int32_t fRollBackCount;
};
