/*
 * Copies text between host and framework strings, UTF-16 units one way and UTF-8 bytes the other;
 * ConvertToIDFile goes through ConvertToPMString, so file paths also reach the host as
 * non-translatable strings.
 */
#include "GIDCSConvertMethods.h"

#include "GBuffer.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"

// The length handed over is in bytes, two per UTF-16 unit: a host string of 5 units goes over as
// 10 bytes.
void GIDCSConvertMethods::ConvertToGString(const PMString& text, GString& out)
{
    // Converted without composing, so that the units stay as the host had
    // them.
    out.Set(reinterpret_cast<const unsigned char*>(text.GetUTF16Buffer()), text.UTF16Length() * 2,
        GUnicodeEncoding::GetInstance());
}

void GIDCSConvertMethods::ConvertToPMString(const GString& text, PMString& out)
{
    GBuffer utf8;
    text.GetBuffer(utf8, GUTF8Encoding::GetInstance());
    out.SetString(reinterpret_cast<const char*>(utf8.GetBytes()), utf8.GetLength(), PMString::kEncodingUTF8);
    out.SetTranslatable(false);
}

IDFile GIDCSConvertMethods::ConvertToIDFile(const GPathName& path)
{
    PMString classicPath;
    ConvertToPMString(path.GetCFMPathString(), classicPath);
    return IDFile(classicPath);
}
