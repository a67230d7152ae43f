// The Security stand-in as a whole.
#pragma once

#include <Security/Authorization.h>
#include <Security/SecBase.h>
