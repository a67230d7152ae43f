// The basic types of the InDesign SDK as the plug-in uses them.
//
// Ids of interfaces, classes (bosses), implementations and actions are 32-bit
// numbers; a host error code is 0 for success. Reals are doubles.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include <cstddef>
#include <cstdint>

typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef bool bool16;

typedef char16_t UTF16TextChar;

typedef uint32 PMIID;
typedef uint32 ClassID;
typedef uint32 ImplementationID;
typedef uint32 ActionID;
typedef uint32 UID;

typedef double PMReal;

typedef int32 ErrorCode;
enum : ErrorCode { kSuccess = 0, kFailure = 1, kCancel = 2 };

enum : UID { kInvalidUID = 0 };

// A point on the screen (where a menu command was chosen).
struct SysPoint {
    int32 x = 0;
    int32 y = 0;
};

// A keyboard key of a shortcut: the character of a character key (a letter
// in upper case), or one of the codes below for the other keys.
typedef uint32 VirtualKey;
enum : VirtualKey {
    kVirtualNullKey = 0,
    kVirtualTabKey = 0x09,
    kVirtualReturnKey = 0x0D,
    kVirtualEscapeKey = 0x1B,
    kVirtualSpaceKey = 0x20,
    kVirtualDeleteKey = 0x7F,
    kVirtualF1Key = 0xF704, // F1 to F15 follow on one by one
};

// The modifier keys of a shortcut, as a 16-bit set.
enum : int16 {
    kModifierNone = 0,
    kModifierShift = 0x0001,
    kModifierOption = 0x0002,
    kModifierCommand = 0x0004,
    kModifierControl = 0x0008,
};

// The handle of the host's modal-dialog state while it is held.
typedef struct ModalDialogStateOpaque* ModalStateHandle;

#pragma GCC visibility pop
