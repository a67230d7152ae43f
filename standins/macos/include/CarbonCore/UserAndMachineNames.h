// The names of the user and of the machine, as CoreServices reports them.
//
// The user is the process's real user, as the password database has it; the
// machine name is the host name.
#pragma once

#include <CoreFoundation/CFString.h>

#ifdef __cplusplus
extern "C" {
#endif

// The short name is the login name; the long name is the full name of the
// account (the first comma-separated field of its comment), or the login name
// when the account has none. Null when the user has no entry in the password
// database. The caller releases the string.
CFStringRef CSCopyUserName(Boolean useShortName);
// Null when the host name cannot be read or is empty. The caller releases the
// string.
CFStringRef CSCopyMachineName(void);

#ifdef __cplusplus
}
#endif
