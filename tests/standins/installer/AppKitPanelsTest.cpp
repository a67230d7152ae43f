// The open panel and the alert panel of the AppKit stand-in: scripted,
// held to the panel's settings, never blocking.
#include <AppKit/NSComboBox.h>
#include <AppKit/NSOpenPanel.h>
#include <AppKit/NSPanel.h>

#include "BundleFixtures.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class OpenPanelTest : public testsupport::SandboxTest {
protected:
    void TearDown() override { NSOpenPanelSetResponder(nullptr); }
};

TEST_F(OpenPanelTest, HoldsTheChoiceToThePanelsSettings)
{
    const std::string file = fSandbox.Path("notes.txt");
    testsupport::WriteFile(file, "x");
    const std::string app = testsupport::MakeAppBundle(fSandbox.Path("Apps/InDesign.app"));
    const std::string folder = fSandbox.Path("Apps");

    struct Case {
        const char* what;
        bool folders;
        bool multiple;
        std::vector<std::string> chosen;
        bool accepted;
    };
    const Case cases[] = {
        {"a file", false, false, {file}, true},
        {"an application counts as a file", false, false, {app}, true},
        {"a folder without folders allowed", false, false, {folder}, false},
        {"a folder with folders allowed", true, false, {folder}, true},
        {"a missing item", false, false, {fSandbox.Path("missing")}, false},
        {"two items for one", false, false, {file, app}, false},
        {"two items with multiple selection", false, true, {file, app}, true},
        {"nothing", false, false, {}, false},
    };
    for (const Case& c : cases) {
        // The responder captures the case by reference and is replaced each round before the panel
        // runs.
        NSOpenPanelSetResponder([&c](const NSOpenPanel&) { return c.chosen; });
        NSOpenPanel panel = NSOpenPanel::openPanel();
        panel.setCanChooseDirectories(c.folders);
        panel.setAllowsMultipleSelection(c.multiple);
        const NSModalResponse response = panel.runModal();
        EXPECT_EQ(response, c.accepted ? NSModalResponseOK : NSModalResponseCancel) << c.what;
        // A rejected choice leaves URLs empty rather than keeping the responder's list.
        EXPECT_EQ(panel.URLs().size(), c.accepted ? c.chosen.size() : 0u) << c.what;
        if (c.accepted) {
            EXPECT_EQ(panel.URLs().front().path(), c.chosen.front()) << c.what;
        }
    }
}

TEST_F(OpenPanelTest, WithoutAResponderTheUserCancels)
{
    // With no responder, runModal returns cancel at once instead of blocking.
    NSOpenPanelSetResponder(nullptr);
    NSOpenPanel panel = NSOpenPanel::openPanel();
    EXPECT_EQ(panel.runModal(), NSModalResponseCancel);
    EXPECT_TRUE(panel.URLs().empty());
}

TEST(AlertPanel, GoesToTheResponderWithTheDefaultButtonNamed)
{
    std::vector<NSAlertPanelRequest> seen;
    // The responder's answer becomes the panel's result.
    const NSAlertPanelResponder previous = NSAlertPanelSetResponder([&seen](const NSAlertPanelRequest& request) {
        seen.push_back(request);
        return static_cast<long>(NSAlertAlternateReturn);
    });
    EXPECT_EQ(NSRunAlertPanel("Error", "100% wrong %@", std::nullopt, std::string("Cancel"), std::nullopt),
        NSAlertAlternateReturn);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "Error");
    // The message is shown as given: no format is applied.
    EXPECT_EQ(seen[0].message, "100% wrong %@");
    // A missing default button is named OK.
    EXPECT_EQ(seen[0].defaultButton, "OK");
    EXPECT_EQ(seen[0].alternateButton, "Cancel");
    EXPECT_FALSE(seen[0].otherButton);

    // Without a responder the alert answers with the default button.
    NSAlertPanelSetResponder(nullptr);
    EXPECT_EQ(NSRunAlertPanel("Title", "Message", std::string("Go"), std::nullopt, std::nullopt),
        NSAlertDefaultReturn);
    // Putting the previous responder back keeps this test from changing what others see.
    NSAlertPanelSetResponder(previous);
}

TEST(ComboBox, SelectionFollowsTheItems)
{
    NSComboBox box;
    box.addItemsWithObjectValues({"a", "b"});
    box.addItemWithObjectValue("c");
    // -1 means no selection, also right after items are added.
    EXPECT_EQ(box.indexOfSelectedItem(), -1);
    box.selectItemAtIndex(2);
    EXPECT_EQ(box.indexOfSelectedItem(), 2);
    EXPECT_EQ(box.stringValue(), "c");
    // An index past the last item leaves the selection unchanged.
    box.selectItemAtIndex(3);
    EXPECT_EQ(box.indexOfSelectedItem(), 2);
    // Deselecting an item that is not selected does nothing; deselecting the selected one clears
    // it.
    box.deselectItemAtIndex(1);
    EXPECT_EQ(box.indexOfSelectedItem(), 2);
    box.deselectItemAtIndex(2);
    EXPECT_EQ(box.indexOfSelectedItem(), -1);
    box.selectItemAtIndex(0);
    box.removeAllItems();
    EXPECT_EQ(box.indexOfSelectedItem(), -1);
    EXPECT_EQ(box.numberOfItems(), 0);
    // removeAllItems clears items and selection but keeps the string of the last selected item.
    EXPECT_EQ(box.stringValue(), "a");

    int calls = 0;
    box.setAction([&calls, &box](NSControl* sender) {
        EXPECT_EQ(sender, &box);
        ++calls;
    });
    // sendAction calls the action with the box as sender and returns true; once disabled it
    // returns false and skips the action, so calls stays at 1.
    EXPECT_TRUE(box.sendAction());
    box.setEnabled(false);
    EXPECT_FALSE(box.sendAction());
    EXPECT_EQ(calls, 1);
}

} // namespace
