/*
 * Starts and stops the plug-in's tools layer: the framework, the messaging layer, the list of
 * items to delete, the interface language, and then the English string data. sCount runs both
 * directions. The start-up lambda records in `reached` each step it finished. Teardown gets that
 * value and undoes only those steps, last first. Finalize asks Teardown for every step, and
 * GetLocale exposes the locale the start-up made.
 */
#include "GCPTDEZarizoToolsLayer.h"

#include "GBasicFrameworkCoreLayer.h"
#include "GBuffer.h"
#include "GCPTApplicationLocale.h"
#include "GCPTSmartPathName.h"
#include "GLayerStartCount.h"
#include "GPPPrinterProcessorLayer.h"
#include "GShutdownStep.h"
#include "GStringPoolSupport.h"
#include "GTrace.h"

// Made by the start-up's fourth step and deleted by Teardown, which also sets it back to null; it
// is null whenever the layer is not up.
GCPTApplicationLocale* GCPTDEZarizoToolsLayer::sLocale = nullptr;

namespace {

// Runs the start-up and shut-down lambdas and keeps the count that GetInitializeCount gives back.
GLayerStartCount sCount;

// English strings of the plug-in's messages, keyed by string id and added to the string pool as
// the last start-up step; %1 marks where a caller's text goes.
const GStringPoolDataStruct sStringPoolData[] = {
    {30060000, "Can't acquire plug-in"},
    {30060001, "No current document"},
    {30060002, "Export as Quillon PDF error"},
    {30060003, "Unable to automatically launch Ostrelet. Launch the Ostrelet manually and try again."},
    {30060004, "Unable to retrieve PDF setting: %1"},
    {30060005, "Plug-in Error: %1"},
    {30060006, "PDF Export command not found"},
    {30060007, "Unable to execute PDF Export command"},
    {30060008, "Unable to retrieve PDF Export preferences"},
    {30060009, "Unable to read job options. Reselect the job options setting under the Printer tab and recreate "
               "the Ostrelet again."},
    {30060010, "Unable to retrieve system file data"},
    {30060011, "Font is Missing! Correct the following font and try again:"},
    {30060012, "Fonts are Missing! Correct the following fonts and try again:"},
    {30060013, "Can't retrieve all fonts used in the document."},
    {30060014, "Export to Ostrelet error"},
    {30060015, "Create Package command not found"},
    {30060016, "Unable to execute Create Package command"},
    {30060017, "Create Package Report command not found"},
    {30060018, "Unable to execute Create Package Report command"},
    {30060019, "Unable to save current document. Save the document and try again."},
    {30060020, "Invalid document."},
    {30060021, "Unable to open document."},
    {30060022, "Book is either empty or invalid."},
    {30060023, "No current book."},
    {30060024, "Unable to read the context archive of %1: the archive is missing. Recreate the Ostrelet and try again."},
    {30060025, "Unable to read the context archive of %1: it is not a ZIP archive or it is incomplete. Recreate the Ostrelet and try again."},
    {30060026, "Unable to read the context archive of %1: the password is wrong. Recreate the Ostrelet and try again."},
    {30060027, "Unable to read the context archive of %1: the password is wrong or the archive is damaged. Recreate the Ostrelet and try again."},
    {30060028, "Unable to read the context archive of %1: an entry is damaged. Recreate the Ostrelet and try again."},
    {30060029, "Unable to read the context archive of %1: an entry is too large. Recreate the Ostrelet and try again."},
    {30060030, "Unable to read the context archive of %1: an entry name cannot be used (it leads outside its folder or is too long or too deep). Recreate the Ostrelet and try again."},
    {30060031, "Unable to write the job options of %1 to the temporary folder. Check the free disk space and try again."},
    {30060032, "Unable to create a temporary folder for the job options of %1. Check the temporary folder and try again."},
    {30060033, "The context archive of %1 holds no plug-in settings. Click OK to export with the default settings (no bleed, no printer marks) or Cancel to stop."},
    {30060034, "The plug-in settings in the context archive of %1 are damaged. Click OK to export with the default settings (no bleed, no printer marks) or Cancel to stop."},
    {30060035, "The plug-in settings in the context archive of %1 are too large to be read. Click OK to export with the default settings (no bleed, no printer marks) or Cancel to stop."},
    {30060036, "Export to Ostrelet warning"},
    {30060100, "Another user's shared messaging object blocks the hand-off to the Ostrelets. Ask that user to quit "
               "their Ostrelets, or restart the computer."},
    {30060101, "An Ostrelet that does not respond blocks the hand-off. Quit the Ostrelets and try again."},
};

// The steps of the start-up, in order.
enum Reached {
    // Each value is the number of steps finished, and Teardown compares with >=, so these values
    // must rise in the same order as the start-up steps.
    cNothing = 0,
    cFramework = 1,
    cMessaging = 2,
    cFileList = 3,
    cLocale = 4,
};

// One step of the shut-down; nothing it throws goes further.
template <class Function> void Stop(const char* step, Function function) noexcept
{
    // Every step is wrapped on its own, so a failing later step does not keep Teardown from
    // stopping the earlier layers.
    GRunShutdownStep("PluginTools", GCodeLocation {__FILE__, "GCPTDEZarizoToolsLayer::Finalize", __LINE__},
        step, function);
}

// Stops, last first, what the start-up got to.
void Teardown(int reached, GCPTApplicationLocale*& locale)
{
    // For example, if GPPPrinterProcessorLayer::Initialize fails, `reached` is still cFramework
    // (1), so only the framework is finalized.
    if (reached >= cLocale)
        Stop("interface language", [&locale] {
            // The static pointer is cleared before the delete, so GetLocale never hands out an
            // object being destroyed, and a second Teardown only deletes null.
            GCPTApplicationLocale* gone = locale;
            locale = nullptr;
            delete gone;
        });
    if (reached >= cFileList)
        Stop("list of items to delete", [] { GCPTSmartPathName::Finalize(); });
    if (reached >= cMessaging)
        Stop("messaging layer", [] { GPPPrinterProcessorLayer::Finalize(); });
    if (reached >= cFramework)
        Stop("framework", [] { GBasicFrameworkCoreLayer::Finalize(); });
}

} // namespace

// Gives back what sCount.Start gives back. When a step returns false, `reached` still names the
// last finished step, and the second lambda passes that value to Teardown.
bool GCPTDEZarizoToolsLayer::Initialize()
{
    return sCount.Start(
        [](int& reached) {
            if (!GBasicFrameworkCoreLayer::Initialize())
                return false;
            reached = cFramework;
            if (!GPPPrinterProcessorLayer::Initialize())
                return false;
            reached = cMessaging;
            // GCPTSmartPathName::Initialize reports no failure, so this step is counted as
            // finished as soon as it returns.
            GCPTSmartPathName::Initialize();
            reached = cFileList;
            // The locale comes after messaging and the file list, which is why Teardown deletes it
            // before stopping them.
            sLocale = new GCPTApplicationLocale;
            reached = cLocale;
            // The element count is taken from the array's size, so a new string entry needs no
            // other change here.
            GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", sStringPoolData,
                static_cast<int>(sizeof sStringPoolData / sizeof sStringPoolData[0]), false);
            return true;
        },
        [](int reached) { Teardown(reached, sLocale); });
}

// Passes cLocale, the whole start-up, so every step is stopped in reverse order whenever
// sCount.Stop runs the lambda.
void GCPTDEZarizoToolsLayer::Finalize()
{
    sCount.Stop([] { Teardown(cLocale, sLocale); });
}

int32_t GCPTDEZarizoToolsLayer::GetInitializeCount()
{
    return sCount.GetCount();
}

// Null before the start-up made the locale and after Teardown removed it, so callers must check
// the result.
const GCPTApplicationLocale* GCPTDEZarizoToolsLayer::GetLocale()
{
    return sLocale;
}
