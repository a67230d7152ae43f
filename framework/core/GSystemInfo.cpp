/*
 * Keeps one installed system-info object, deleting the one it replaces, and appends report lines
 * as label, tab, value, unit and newline.
 */
#include "GSystemInfo.h"

GSystemInfo* GSystemInfo::sInstance = nullptr;

void GSystemInfo::SetInstance(GSystemInfo* info)
{
    // Reinstalling the same object must return early, or it would be deleted and then kept.
    if (info == sInstance)
        return;
    delete sInstance;
    sInstance = info;
}

void GSystemInfo::AddInfo(GString& report, const GString& label, const GString& value, const GString& unit)
{
    report += label;
    report += GString("\t");
    report += value;
    report += unit;
    report += GString("\n");
}

void GSystemInfo::AddInfo(GString& report, const GString& label, int value)
{
    AddInfo(report, label, GString(value), GString());
}
