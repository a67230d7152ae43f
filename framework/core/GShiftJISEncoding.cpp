/*
 * Reaches the Shift-JIS encoding through the installed platform encoding factory, giving null
 * without one.
 */
#include "GShiftJISEncoding.h"

#include "GPlatformEncodingFactory.h"

GPlatformEncoding* GShiftJISEncoding::GetInstance()
{
    GPlatformEncodingFactory* factory = GPlatformEncodingFactory::GetInstance();
    return factory == nullptr ? nullptr : factory->GetShiftJISEncoding();
}
