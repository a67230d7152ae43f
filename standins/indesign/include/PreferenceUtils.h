// The host's preferences, by interface.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"

class IActiveContext;

// The preferences interface that applies in `context` (the session's
// preferences when nil), with a reference added; nil when the host lacks it.
IPMUnknown* QueryPreferences(PMIID interfaceID, IActiveContext* context);

#pragma GCC visibility pop
