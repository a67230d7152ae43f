// GPPJobInfo: the record of one job handed to an Ostrelet: who, which file,
// for which Ostrelet (printer) and port, how many copies.
//
// Its text form is a dictionary block ("#BEGINDICT", one quoted key and value
// a line, "#ENDDICT", CR line ends) with the keys "UserName", "JobPath",
// "PrinterName", "PortName", "CopyCount" and "PrinterID"; message 145 carries
// it as UTF-8. The order of the lines follows the dictionary and carries no
// meaning.
//
// Parsing never fails: a record text comes from another process, and what
// is missing or unreadable leaves its field empty, so that IsValid tells.
#pragma once

#include "GPathName.h"
#include "GString.h"

#include <cstdint>

class GPPJobInfo {
public:
    static constexpr int cJobInfoMessageID = 145;
    static constexpr int cTerminateMessageID = 146;

    GPPJobInfo(const GString& userName, const GPathName& jobPath, const GString& printerName,
        const GString& portName, int copyCount, const GString& printerID);
    // Parses a record text; see above.
    explicit GPPJobInfo(const GString& text);
    GPPJobInfo(const GPPJobInfo& other) = default;
    GPPJobInfo& operator=(const GPPJobInfo& other) = default;

    // User name, job path, printer name and port name present and at least
    // one copy; the printer ID may be empty.
    bool IsValid() const;

    // The record's text form, replacing `text`.
    void ToGString(GString& text) const;

    const GString& GetUserName() const { return fUserName; }
    const GPathName& GetJobPath() const { return fJobPath; }
    // The job path's text as the record carries it: a parsed record keeps
    // the bytes it came with (a decomposed name stays decomposed, trailing
    // slashes stay), since the receiver opens the file by that name.
    const GString& GetJobPathText() const { return fJobPathText; }
    const GString& GetPrinterName() const { return fPrinterName; }
    const GString& GetPortName() const { return fPortName; }
    int32_t GetCopyCount() const { return fCopyCount; }
    const GString& GetPrinterID() const { return fPrinterID; }

private:
    GString fUserName;
    GPathName fJobPath;
    GString fJobPathText;
    GString fPrinterName;
    GString fPortName;
    int32_t fCopyCount = 0;
    GString fPrinterID;
};
