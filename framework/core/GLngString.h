// GLngString: a message rendered late, in the language current when it is
// shown. It is a string-pool id (or, with id 0, a literal text) plus typed
// arguments that fill its numbered placeholders. Nothing rendered is kept, so
// a language change shows at once.
//
// Every argument value is a heap copy owned by the message; copying a message
// copies the values (nested messages deeply).
//
// The serial form is one line of fields separated by blanks, each
// variable-length field preceded by its length in UTF-16 units, so texts with
// blanks and nested messages read back exactly.
#pragma once

#include "GPair.h"
#include "GString.h"
#include "GTable.h"

#include <cstdint>

class GPathName;

class GLngString {
public:
    enum StringType : int {
        cLngStringID = 1, // int32 string-pool id, "s"
        cLngInt32 = 2, // int32 number, "i"
        cLngString = 3, // GString, "S"
        cLngPathName = 4, // GPathName, "p"
        cLngLngString = 5, // nested GLngString, "l"
        cLngMeasurement = 6, // double, a length in points, "m"
    };

    GLngString();
    explicit GLngString(int id);
    explicit GLngString(const GString& text);
    GLngString(const GLngString& other);
    GLngString& operator=(const GLngString& other);
    ~GLngString();

    void AddStringID(int id);
    void AddInt32(int value);
    void AddString(const GString& text);
    void AddPathName(const GPathName& path);
    void AddMeasurement(double points);
    void AddLngString(const GLngString& message);

    // Id 0 and an empty literal, whatever the arguments.
    bool IsEmpty() const { return fStringID == 0 && fLiteral.IsEmpty(); }
    bool IsTranslatable() const { return fStringID != 0; }

    int GetStringID() const { return fStringID; }
    const GString& GetLiteral() const { return fLiteral; }
    int GetArgumentCount() const { return fArguments.GetCount(); }

    // An empty this takes a copy of other; an empty other changes nothing;
    // otherwise this becomes "%1%2" with both nested.
    GLngString& operator+=(const GLngString& other);

    // In that language's table; false (and `out` empty) when the message's
    // id or a nested message's id has no text there. A string-id argument
    // the language lacks takes its English text.
    bool GetReadableString(const GString& language, GString& out) const;
    // In the current language, else wholly in English, else empty.
    void GetReadableString(GString& out) const;
    GString GetReadableString() const;

    bool operator==(const GLngString& other) const;
    bool operator!=(const GLngString& other) const { return !(*this == other); }
    int32_t GetHash() const;

    // The id, else the first id among the arguments (nested ones included).
    int GetBaseStringID() const;

    static void ToString(const GLngString& message, GString& out);
    // Never null; the caller owns the result. A malformed text gives an empty
    // or partial message.
    static GLngString* FromString(const GString& text);

    void CleanUpSubstituteData();

    // Deeper nested messages are read as empty, so that a crafted serial
    // text cannot exhaust the stack.
    static constexpr int cMaxSerialDepth = 200;

private:
    using Argument = GPair<StringType, void*>;

    void AddArgument(StringType kind, void* value);
    static void* CopyValue(StringType kind, const void* value);
    static void FreeValue(StringType kind, void* value);
    static bool EqualValues(StringType kind, const void* a, const void* b);
    static uint32_t HashValue(StringType kind, const void* value);
    static GLngString* Read(const GString& text, int depth);

    int32_t fStringID;
    GString fLiteral;
    GTable<Argument> fArguments;
};
