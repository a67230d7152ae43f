/*
 * Installing a different object deletes the one held before; installing the same one keeps it.
 */
#include "GProcessInfo.h"

GProcessInfo* GProcessInfo::sProcessInfo = nullptr;

void GProcessInfo::SetInstance(GProcessInfo* info)
{
    if (info == sProcessInfo)
        return;
    delete sProcessInfo;
    sProcessInfo = info;
}
