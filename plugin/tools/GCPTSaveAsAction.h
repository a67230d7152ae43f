// GCPTSaveAsAction: the host-neutral half of an export action. It receives
// export requests (signal 106) and stop requests (107), runs the export
// through the host's SaveAsPDF and CreatePackage, and tells its observers
// the outcome: cSaveAsSucceeded, cSaveAsFailed (the text in GetLastError) or
// cSaveAsStopped.
//
// The Ostrelet's job options are those the request extracted (once per
// request, never again for the export). A failure to get them ends the
// export with the text that names its cause; plug-in settings that could not be read are named in a warning
// first, and the export goes on with the default settings only after OK.
//
// Results go into <global temporary folder>/<logon name>/<Ostrelet>; a
// folder on that way that is a link or belongs to someone else is refused,
// so nobody else can read or redirect the user's exports.
#pragma once

#include "DEZarizoTools.h"
#include "GAutoPtr.h"
#include "GCPTAbstractAction.h"
#include "GCPTSaveAsProperties.h"
#include "GPathName.h"
#include "GSignal.h"
#include "GSubject.h"

#include <memory>

class GCPTSmartPathName;

class GCPTSaveAsAction : public GCPTAbstractAction, public GReceiver<GCPTSaveAsProperties>, public GSubjectT<> {
public:
    ~GCPTSaveAsAction() override;

    const GString& GetLastError() const override { return fLastError; }
    bool Execute() override;
    void Receive(int id, const GCPTSaveAsProperties& request) override;

    void SetSaveAsPDF(const GPathName& path);
    void SetPackagePath(const GPathName& path);
    const GPathName& GetSaveAsPDF() const { return fPDFPath; }
    const GPathName& GetPackagePath() const { return fPackagePath; }
    const GString& GetPrinterName() const { return fName; }
    void StopProcessing(bool stop) { fStopRequested = stop; }
    bool IsStopRequested() const { return fStopRequested; }

    // <folder>/<name>.pdf, or the same leaf in a new unique subfolder when
    // that name is taken already. The folder is created when missing. The
    // name is reserved at once: the file is created here, empty and
    // exclusively, so that two exports at the same moment never get the
    // same one; the export then writes over it.
    static void GetUniquePDFFilePath(const GPathName& folder, const GString& name, GPathName& out);
    // <folder>/<name>, or the same name in a new unique subfolder when that
    // folder exists already. `out` itself is not created.
    static void GetUniqueFolderPath(const GPathName& folder, const GString& name, GPathName& out);
    // The Ostrelet's name as one harmless path component: separators and
    // control characters become "_", and a name of dots alone is no way up.
    static GString GetOutputFolderName(const GString& name);
    // The folder the current Ostrelet's results go to; false (with the last
    // error set) when a folder on the way may not be used.
    bool GetOutputFolder(GPathName& folder);

    // The user's text for a problem with the Ostrelet `name`'s context
    // archive; empty for cNone.
    static GString GetProblemText(DEZarizoTools::Problem problem, const GString& name);

protected:
    GCPTSaveAsAction();

    virtual bool SaveAsPDF(const GCPTSaveAsProperties& request, const GPathName& folder) = 0;
    virtual bool CreatePackage(const GPathName& folder) = 0;

    void SetLastError(const GString& text) { fLastError = text; }
    // The PDF path of the export under way, reserved: <folder>/<name>.pdf,
    // made empty and exclusively; when that name is taken, <name>.pdf in a
    // new numbered folder of the export's own (the folder is then what is
    // reserved). The reservation is listed for deletion before it is made
    // and held while the export runs (see GCPTSmartPathName), so that a host
    // killed at any moment leaves nothing that the next start does not
    // remove, and no other host's start removes it meanwhile. When the
    // export fails, or an exception ends it, the reservation goes again
    // unless something was written into it; when it succeeds, the PDF stays
    // and the listing goes. False, with the last error set and nothing left,
    // when no name could be reserved (a full disk, no inodes left, no
    // access, a name too long).
    bool ReservePDFFilePath(const GPathName& folder, const GString& name, GPathName& out);
    // The request being exported; only while there is one.
    const GCPTSaveAsProperties* GetCurrentRequest() const { return fRequest.Get(); }

private:
    // Tells the user that the plug-in settings could not be read; false when
    // the user stops the export there.
    bool GoOnWithoutSettings(DEZarizoTools::Problem problem) const;
    // Removes what a failed export reserved, unless something was written
    // into it, and takes it off the list.
    void DropReservation() noexcept;
    // Lets the reservation of a finished export be its result.
    void KeepReservation() noexcept;

    GString fLastError;
    bool fStopRequested = false;
    GString fName;
    GPathName fPDFPath;
    GPathName fPackagePath;
    GAutoPtr<GCPTSaveAsProperties> fRequest;
    // The PDF file (or numbered folder) reserved by the export under way.
    std::unique_ptr<GCPTSmartPathName> fReservation;
    // True while Execute runs: a request arriving then must not free the
    // one in use.
    bool fExecuting = false;
};
