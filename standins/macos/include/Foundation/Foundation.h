// The Foundation stand-in: the file manager, file URLs, bundles and the
// calendar, as far as the framework calls them, done over POSIX.
#pragma once

#include <Foundation/NSBundle.h>
#include <Foundation/NSCalendar.h>
#include <Foundation/NSDate.h>
#include <Foundation/NSError.h>
#include <Foundation/NSFileManager.h>
#include <Foundation/NSPropertyList.h>
#include <Foundation/NSURL.h>
