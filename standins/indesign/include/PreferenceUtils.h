// The host's preferences, by interface.
#pragma once

#include "IPMUnknown.h"

class IActiveContext;

// The preferences interface that applies in `context` (the session's
// preferences when nil), with a reference added; nil when the host lacks it.
IPMUnknown* QueryPreferences(PMIID interfaceID, IActiveContext* context);
