// GText2BinStream: writes text into a stream of bytes.
//
// Strings are converted into the writer's encoding and passed on. A writer in
// UTF-16 begins its output with the byte-order mark of the machine's order
// (FF FE here); no other encoding gets a mark. Line ends are the platform's
// (CR alone). Quoted strings use the escape codes that GBin2TextStream undoes.
#pragma once

#include "GAutoPtr.h"
#include "GBuffer.h"
#include "GEncoding.h"
#include "GOutStream.h"
#include "GSharedObject.h"

class GString;

class GText2BinStream : public GOutStream {
public:
    // Borrows the target. A null encoding means the system encoding.
    GText2BinStream(GOutStream& target, GEncoding* encoding);
    // Owns the target; throws a GException for a null pointer.
    GText2BinStream(GOutStream* target, GEncoding* encoding);
    GText2BinStream(const GText2BinStream&) = delete;
    // Deletes an owned target without flushing it.
    ~GText2BinStream() override;

    // With `writeByteOrderMark`, a UTF-16 encoding writes its mark at once.
    void SetEncoding(GEncoding* encoding, bool writeByteOrderMark);
    GEncoding* GetEncoding() const { return fEncoding.Get(); }

    // The platform line end.
    void WriteEOL();
    // The text in the writer's encoding; characters the encoding lacks are
    // handled as the encoding's conversion handles them.
    void Write(const GString& text);
    // An ASCII text.
    void Write(const char* text);
    // Between quotes, with TAB as backslash-t, every line break (CR, LF,
    // CR LF, LF CR) as backslash-n, and quotes and backslashes escaped.
    // The escapes are made on the characters, so the second byte of a
    // multi-byte character is never escaped (the reader steps over it). A
    // text that the encoding cuts short still gets its closing quote.
    void WriteQuotedString(const GString& text);

    // The bytes unconverted; returns the target's count.
    int Write(const GBuffer& data) override;
    void Flush() override;

private:
    GSharedObject<GEncoding> fEncoding;
    GAutoPtr<GOutStream> fTarget;
    bool fNeedsCR;
    bool fNeedsLF;
    // Encoded in the writer's encoding.
    GBuffer fCR;
    GBuffer fLF;
};
