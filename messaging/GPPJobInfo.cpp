#include "GPPJobInfo.h"

#include "GBuffer.h"
#include "GDict.h"
#include "GDictText.h"
#include "GException.h"

namespace {

const GBuffer cKey_UserName("UserName");
const GBuffer cKey_JobPath("JobPath");
const GBuffer cKey_PrinterName("PrinterName");
const GBuffer cKey_PortName("PortName");
const GBuffer cKey_CopyName("CopyCount");
const GBuffer cKey_PrinterId("PrinterID");

} // namespace

GPPJobInfo::GPPJobInfo(const GString& userName, const GPathName& jobPath, const GString& printerName,
    const GString& portName, int copyCount, const GString& printerID)
    : fUserName(userName)
    , fJobPath(jobPath)
    , fPrinterName(printerName)
    , fPortName(portName)
    , fCopyCount(copyCount)
    , fPrinterID(printerID)
{
}

GPPJobInfo::GPPJobInfo(const GString& text)
{
    GDict<GBuffer, GString> dict;
    // A damaged block still yields the pairs read before the damage.
    GDictText::FromString(dict, text);
    dict.Get(cKey_UserName, fUserName);
    if (const GString* path = dict.GetPtr(cKey_JobPath)) {
        try {
            fJobPath.SetNativePathString(*path);
        } catch (const GException&) {
            // Not a path (a NUL, broken Unicode): the record stays invalid.
            fJobPath.Clear();
        }
    }
    dict.Get(cKey_PrinterName, fPrinterName);
    dict.Get(cKey_PortName, fPortName);
    if (const GString* count = dict.GetPtr(cKey_CopyName))
        fCopyCount = count->GetInt32();
    dict.Get(cKey_PrinterId, fPrinterID);
}

bool GPPJobInfo::IsValid() const
{
    return !fUserName.IsEmpty() && !fJobPath.IsEmpty() && !fPrinterName.IsEmpty() && !fPortName.IsEmpty()
        && fCopyCount > 0;
}

void GPPJobInfo::ToGString(GString& text) const
{
    GDict<GBuffer, GString> dict;
    dict.Put(cKey_UserName, fUserName);
    dict.Put(cKey_JobPath, fJobPath.GetNativePathString());
    dict.Put(cKey_PrinterName, fPrinterName);
    dict.Put(cKey_PortName, fPortName);
    dict.Put(cKey_CopyName, GString(static_cast<int>(fCopyCount)));
    dict.Put(cKey_PrinterId, fPrinterID);
    GDictText::ToString(dict, text);
}
