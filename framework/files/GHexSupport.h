// GHexSupport: conversions between bytes and their hex text.
#pragma once

class GBuffer;
class GEncoding;

class GHexSupport {
public:
    // `hex` = the lower-case hex digits of all bytes of `data`, without the
    // end marker. `data` and `hex` may be the same buffer.
    static void SetToHexBuffer(const GBuffer& data, GBuffer& hex);
    // `data` = the bytes of the hex text, read as GHexDecode reads it (and
    // throwing as it does). `hex` and `data` may be the same buffer.
    static void SetFromHexBuffer(const GBuffer& hex, GBuffer& data);
    // The direct decoder for compiled-in hex text: each pair of characters
    // gives one byte (a character that is no hex digit counts as 15), and a
    // backslash byte followed by the letter t or n becomes a TAB or the
    // platform line end. The bytes after a lead byte of `encoding` (the
    // text's encoding; none: every byte stands alone) are taken as they are,
    // so a Shift-JIS character whose second byte is 0x5C is no escape. A
    // trailing odd character is ignored: nothing past `size` is read.
    static void SetFromHexArray(
        const unsigned char* hex, int size, GBuffer& data, const GEncoding* encoding = nullptr);
};
