// Names of new folders that others cannot guess ahead: a number of a given
// count of decimal digits, at random ("04217"). A name found taken is tried
// again by the caller with another.
#pragma once

#include "GString.h"

GString GCPTRandomDecimalName(int digits);
