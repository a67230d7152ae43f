// The process-wide preferences: the table of modules by id, the lookup and
// write rules, typed values, shared groups, and the life cycle.
#include "GDateTime.h"
#include "GException.h"
#include "GPathName.h"
#include "GPrefFileModule.h"
#include "GPrefMemoryModule.h"
#include "GPrefSharedFileModule.h"
#include "GPreferences.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"

#include "EncodingsEnvironment.h"
#include "Sandbox.h"
#include "TestStreams.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

::testing::Environment* const sEnvironment
    = ::testing::AddGlobalTestEnvironment(new testsupport::EncodingsEnvironment);

GBuffer K(const char* text)
{
    // K is short for building a GBuffer key or group from a C string.
    return GBuffer(text);
}

std::string S(const GString& text)
{
    // S converts a GString to UTF-8 bytes so that values can be compared with plain string
    // literals.
    return teststreams::ToString(text.GetBuffer(GUTF8Encoding::GetInstance()));
}

// Counts the modules deleted, to show who owns what.
class CountingModule : public GPrefMemoryModule {
public:
    // Each destructor call increments sDeleted. SetUp resets the count, so a test can tell which
    // modules GPreferences deleted and which it left to the caller.
    ~CountingModule() override { ++sDeleted; }
    static int sDeleted;
};
int CountingModule::sDeleted = 0;

// A module whose flush fails.
class FailingModule : public GPrefMemoryModule {
public:
    // The throw happens only while the module is dirty, so a flush with nothing changed still
    // succeeds.
    void WriteDict() override
    {
        if (IsDirty())
            throw GSimpleException(cGeneralExceptionID);
    }
};

class CountingSubstitution : public GVariableSubstitution {
public:
    // On storing, "$HOME" is put in front of the text. On reading, the five characters of "$HOME"
    // are stripped only when the text begins with them.
    void SubstituteToVariables(GString& text) override { text = GString("$HOME") + text; }
    void SubstituteFromVariables(GString& text) override
    {
        const GString prefix("$HOME");
        if (text.Find(prefix) == 0)
            text.Remove(0, 5);
    }
    // Only path strings are passed through this substitution.
    bool WillSubstitute(StringType type) override { return type == cPathString; }
    // The destructor count shows that an added substitution belongs to GPreferences and is deleted
    // by Finalize.
    ~CountingSubstitution() override { ++sDeleted; }
    static int sDeleted;
};
int CountingSubstitution::sDeleted = 0;

class PreferencesTest : public testsupport::SandboxTest {
protected:
    void SetUp() override
    {
        // The counters are reset before Initialize, so each test counts only its own deletions.
        CountingModule::sDeleted = 0;
        CountingSubstitution::sDeleted = 0;
        GPreferences::Initialize();
    }
    void TearDown() override
    {
        // Several tests call Finalize themselves, and one expects it to throw. Any GException here
        // is swallowed so that tear-down never adds a failure.
        try {
            GPreferences::Finalize();
        } catch (const GException&) {
        }
    }

    // A memory module registered (owned) under the id.
    static GPrefModule* Add(int id)
    {
        GPrefModule* module = new CountingModule;
        // The true flag hands ownership over, so removal, replacement or Finalize deletes the
        // module.
        GPreferences::SetPrefModule(id, module, true);
        return module;
    }
};

TEST_F(PreferencesTest, ModulesAreKeptInDescendingOrderOfIdAndOwnedOnesDeleted)
{
    GPrefModule* modules[4];
    // The ids are registered out of order, so that the lookup order can only come from the ids
    // themselves.
    const int ids[4] = {0, -5, -3, 7};
    for (int i = 0; i < 4; ++i) {
        modules[i] = Add(ids[i]);
        // Each module stores its own id as the value, so the value read shows which module
        // answered.
        modules[i]->Set(K("G"), K("k"), GString(ids[i]));
    }
    // The order shows in the lookup: 7, 0, -3, -5.
    for (int id : {7, 0, -3, -5}) {
        EXPECT_EQ(std::to_string(id), S(GPreferences::Get(K("G"), K("k"))));
        GPreferences::Remove(id, K("G"), K("k"));
    }
    EXPECT_TRUE(GPreferences::Get(K("G"), K("k")).IsEmpty());
    EXPECT_EQ(modules[2], GPreferences::GetPrefModule(-3));
    // -4 was never registered, so no module is returned.
    EXPECT_EQ(nullptr, GPreferences::GetPrefModule(-4));

    // A new module under a taken id replaces the old one, which goes.
    GPrefModule* replacement = new CountingModule;
    GPreferences::SetPrefModule(-3, replacement, true);
    // The replaced owned module is deleted at once, which makes the first deletion.
    EXPECT_EQ(1, CountingModule::sDeleted);
    EXPECT_EQ(replacement, GPreferences::GetPrefModule(-3));
    // The same module again only changes the owner flag: it stays alive.
    GPreferences::SetPrefModule(-3, replacement, true);
    // Registering the same pointer again does not delete it; the last flag, false, leaves it
    // unowned.
    GPreferences::SetPrefModule(-3, replacement, false);
    EXPECT_EQ(1, CountingModule::sDeleted);
    replacement->Set(K("G"), K("k"), GString("alive"));
    GPreferences::RemovePrefModule(-3); // not owned any more
    EXPECT_EQ(1, CountingModule::sDeleted);
    EXPECT_EQ(nullptr, GPreferences::GetPrefModule(-3));
    // The test deletes the unowned module itself, which is the second count.
    delete replacement;

    GPreferences::RemovePrefModule(7);
    GPreferences::RemovePrefModule(42);
    GPreferences::SetPrefModule(0, nullptr, true); // a null module only removes
    // RemovePrefModule(7) deletes the owned module (3), the unregistered id 42 is ignored, and a
    // null module under id 0 removes and deletes the old one (4).
    EXPECT_EQ(4, CountingModule::sDeleted);
    GPreferences::Finalize();
    // Finalize deletes the one owned module still registered, -5, which makes five.
    EXPECT_EQ(5, CountingModule::sDeleted);
    EXPECT_EQ(nullptr, GPreferences::GetPrefModule(-5));
}

TEST_F(PreferencesTest, ReadsTakeTheFirstModuleThatHoldsTheKeyAndMissingOnesAreEmpty)
{
    GPrefModule* user = Add(GPreferences::cUserPrefModuleID);
    // A missing key returns a reference to the shared empty string constant itself, not a copy.
    EXPECT_EQ(&GString::cEmptyString, &GPreferences::Get(K("G"), K("k")));
    // The typed getters turn a missing key into 0, false and 0.0.
    EXPECT_EQ(0, GPreferences::GetInt32(K("G"), K("k")));
    EXPECT_FALSE(GPreferences::GetBool(K("G"), K("k")));
    EXPECT_EQ(0.0, GPreferences::GetReal(K("G"), K("k")));
    EXPECT_FALSE(GPreferences::Has(K("G"), K("k")));

    GPrefModule* system = Add(GPreferences::cSystemPrefModuleID);
    GPrefModule* memory = Add(GPreferences::cMemoryPrefModuleID);
    user->Set(K("G"), K("k"), GString("user"));
    system->Set(K("G"), K("k"), GString("system"));
    memory->Set(K("G"), K("k"), GString("memory"));
    memory->Set(K("G"), K("m"), GString("only in memory"));
    // With k in all three modules, the user's value answers first. Key m exists only in memory, so
    // the lookup falls through to that module.
    EXPECT_EQ("user", S(GPreferences::Get(K("G"), K("k"))));
    EXPECT_EQ("only in memory", S(GPreferences::Get(K("G"), K("m"))));
    GPreferences::Remove(GPreferences::cUserPrefModuleID, K("G"), K("k"));
    // Once the user's k is removed, the system module answers before the memory module.
    EXPECT_EQ("system", S(GPreferences::Get(K("G"), K("k"))));
    GString out;
    GPreferences::Get(K("G"), K("k"), out);
    EXPECT_EQ("system", S(out));
    // A read given an id looks only at that module, so memory's own k is visible even though other
    // modules hold k too.
    EXPECT_EQ("memory", S(GPreferences::Get(GPreferences::cMemoryPrefModuleID, K("G"), K("k"))));
    EXPECT_TRUE(GPreferences::Has(GPreferences::cSystemPrefModuleID, K("G"), K("k")));
    EXPECT_FALSE(GPreferences::Has(GPreferences::cUserPrefModuleID, K("G"), K("k")));
    // No group is shared here, so the non-shared lookup gives the same answer as Get.
    EXPECT_EQ("system", S(GPreferences::GetNonSharedPref(K("G"), K("k"))));

    GTable<GBuffer> names;
    GPreferences::GetGroupNames(GPreferences::cMemoryPrefModuleID, names);
    // The memory module holds only group G.
    EXPECT_EQ(1, names.GetCount());
    GPreferences::Remove(GPreferences::cMemoryPrefModuleID, K("G"));
    EXPECT_FALSE(GPreferences::Has(GPreferences::cMemoryPrefModuleID, K("G"), K("m")));

    // An id nobody registered: reads are empty, removals do nothing, and a
    // write fails loudly instead of vanishing.
    EXPECT_TRUE(GPreferences::Get(12, K("G"), K("k")).IsEmpty());
    EXPECT_FALSE(GPreferences::Has(12, K("G"), K("k")));
    GPreferences::Remove(12, K("G"), K("k"));
    GPreferences::GetGroupNames(12, names);
    EXPECT_THROW(GPreferences::Set(12, K("G"), K("k"), GString("lost")), GException);
    EXPECT_THROW(GPreferences::SetDefault(12, K("G"), K("k"), GString("lost")), GException);
    EXPECT_THROW(GPreferences::SetPrefSharing(12, K("G"), true), GException);
}

TEST_F(PreferencesTest, TypedValuesAreStoredAsTextAndReadBack)
{
    const int user = GPreferences::cUserPrefModuleID;
    GPrefModule* module = Add(user);
    const GBuffer g = K("Typed");

    GPreferences::Set(user, g, K("int"), -42);
    // Integers are stored as their decimal text.
    EXPECT_EQ("-42", S(module->Get(g, K("int"))));
    EXPECT_EQ(-42, GPreferences::GetInt32(g, K("int")));
    // When read as a number, " 42abc" gives 42: the leading space is skipped and the trailing
    // letters are ignored.
    GPreferences::Set(user, g, K("text int"), " 42abc");
    int number = 0;
    GPreferences::Get(g, K("text int"), number);
    EXPECT_EQ(42, number);

    GPreferences::Set(user, g, K("bool"), true);
    EXPECT_EQ("true", S(module->Get(g, K("bool"))));
    GPreferences::Set(user, g, K("false"), false);
    EXPECT_EQ("false", S(module->Get(g, K("false"))));
    struct BoolCase {
        const char* fText;
        bool fValue;
    };
    // Only the exact text "true" reads as true; case, "1" and a trailing space all read as false.
    // Each target starts at the opposite value, so a passing check shows Get assigned it.
    for (const BoolCase& c : {BoolCase {"true", true}, {"TRUE", false}, {"1", false}, {"true ", false}}) {
        GPreferences::Set(user, g, K("b"), GString(c.fText));
        bool value = !c.fValue;
        GPreferences::Get(g, K("b"), value);
        EXPECT_EQ(c.fValue, value) << c.fText;
    }

    // These reals come back exactly, whatever text form the module stores.
    for (double value : {3.25, 1e5, 0.0001, -123456.5, 0.0}) {
        GPreferences::Set(user, g, K("real"), value);
        double back = -1;
        GPreferences::Get(g, K("real"), back);
        EXPECT_DOUBLE_EQ(value, back) << S(module->Get(g, K("real")));
    }

    const GPathName path("/Users/someone/Folder with space/file.txt");
    GPreferences::Set(user, g, K("path"), path);
    // A path is stored in its cross-platform string form and read back as an equal path.
    EXPECT_EQ(S(path.GetCrossPlatformString()), S(module->Get(g, K("path"))));
    EXPECT_TRUE(path == GPreferences::GetPathName(g, K("path")));

    const GDateTime date(14, 12, 2026, 8, 35, 20, true);
    GPreferences::Set(user, g, K("date"), date);
    // Only the first 17 characters are compared: the prefix D:, fourteen digits and Z. Any text
    // after them is not checked.
    EXPECT_EQ("D:20261214083520Z", S(module->Get(g, K("date")).GetSubstring(0, 17)));
    GDateTime back;
    EXPECT_TRUE(GPreferences::Get(g, K("date"), back));
    EXPECT_EQ(0, date.CompareWith(back));
    EXPECT_EQ(0, date.CompareWith(GPreferences::GetDateTime(g, K("date"))));
    GPreferences::Set(user, g, K("bad date"), "D:never");
    GDateTime untouched(1, 1, 2001, true);
    // Text that does not parse as a date makes Get return false and leaves the target untouched,
    // so its year is unchanged.
    EXPECT_FALSE(GPreferences::Get(g, K("bad date"), untouched));
    EXPECT_EQ(2001, untouched.GetYear());

    GPreferences::SetScramble(user, g, K("secret"), GString("p\u00e4ss"));
    // The stored text differs from the plain value, and GetUnscramble gives the plain value back.
    EXPECT_NE("p\u00e4ss", S(module->Get(g, K("secret"))));
    EXPECT_EQ(S(GString("p\u00e4ss")), S(GPreferences::GetUnscramble(g, K("secret"))));
    GPreferences::SetScramble(user, g, K("secret int"), 77);
    EXPECT_EQ(77, GPreferences::GetUnscrambleInt32(g, K("secret int")));

    // Paths pass through the substitutors that handle them.
    GPreferences::AddVariableSubstitution(GAutoPtr<GVariableSubstitution>(new CountingSubstitution));
    EXPECT_TRUE(GPreferences::WillSubstituteVariablesInPrefType(GVariableSubstitution::cPathString));
    GPreferences::Set(user, g, K("path"), GPathName("/a/b"));
    EXPECT_EQ("$HOME/a/b", S(module->Get(g, K("path"))));
    EXPECT_TRUE(GPathName("/a/b") == GPreferences::GetPathName(g, K("path")));
    GPreferences::Finalize();
    // Finalize deleted the substitution, which makes the single count.
    EXPECT_EQ(1, CountingSubstitution::sDeleted);
}

TEST_F(PreferencesTest, ASharedGroupLivesInTheSharedModule)
{
    const int shared = GPreferences::cSharedPrefModuleID;
    const int user = GPreferences::cUserPrefModuleID;
    const int system = GPreferences::cSystemPrefModuleID;
    GPrefModule* sharedModule = Add(shared);
    GPrefModule* userModule = Add(user);
    GPrefModule* systemModule = Add(system);
    const GBuffer group = K("Shared");
    // The sharing group maps a group name to "true" when that group is shared.
    const GBuffer sharing = GPreferences::cPrefSharingGroup;

    userModule->Set(group, K("k"), GString("user"));
    userModule->Set(group, K("u"), GString("user only"));
    systemModule->Set(group, K("k"), GString("system"));
    systemModule->Set(group, K("s"), GString("system only"));
    sharedModule->Set(group, K("k"), GString("shared"));
    EXPECT_FALSE(GPreferences::IsPrefSharing(group));
    // Before the group is marked, the usual lookup gives the user's value.
    EXPECT_EQ("user", S(GPreferences::Get(group, K("k"))));

    // Marking writes "true" under the group's name in the user's sharing group.
    GPreferences::SetPrefSharing(user, group, true);
    EXPECT_EQ("true", S(userModule->Get(sharing, group)));
    EXPECT_TRUE(GPreferences::IsPrefSharing(group));
    // Marking copied what the shared module lacked, the first module winning.
    EXPECT_EQ("shared", S(sharedModule->Get(group, K("k"))));
    EXPECT_EQ("user only", S(sharedModule->Get(group, K("u"))));
    EXPECT_EQ("system only", S(sharedModule->Get(group, K("s"))));

    // Reads come from the shared module alone.
    sharedModule->Remove(group, K("u"));
    // Get reads a shared group only from the shared module, so the removed u is empty even though
    // the user's module still holds it.
    EXPECT_TRUE(GPreferences::Get(group, K("u")).IsEmpty());
    EXPECT_TRUE(GPreferences::Has(group, K("u"))); // Has asks every module
    // Writes aimed at the user's module go to the shared one; others do not.
    GPreferences::Set(group, K("w"), GString("to shared"));
    EXPECT_EQ("to shared", S(sharedModule->Get(group, K("w"))));
    EXPECT_FALSE(userModule->Has(group, K("w")));
    GPreferences::Set(system, group, K("w"), GString("to system"));
    EXPECT_EQ("to system", S(systemModule->Get(group, K("w"))));
    // A default aimed at the user's module is written to the shared module when no module has the
    // key.
    GPreferences::SetDefault(user, group, K("d"), GString("default"));
    EXPECT_EQ("default", S(sharedModule->Get(group, K("d"))));
    // The user's module still has u, so the default is not written at all, and the shared module
    // stays without it.
    GPreferences::SetDefault(user, group, K("u"), GString("not over the user's value"));
    EXPECT_EQ("user only", S(userModule->Get(group, K("u"))));
    EXPECT_FALSE(sharedModule->Has(group, K("u")));

    // A refresh copies into the shared module what it lacks.
    GPreferences::FlushPrefs();
    sharedModule->RemoveGroup(group);
    sharedModule->FlushPrefs();
    GPreferences::Refresh();
    EXPECT_EQ("user", S(sharedModule->Get(group, K("k"))));
    EXPECT_EQ("system only", S(sharedModule->Get(group, K("s"))));

    // The first module naming the group decides; the sharing group itself is
    // never shared.
    systemModule->Set(sharing, K("Other"), GString("true"));
    EXPECT_TRUE(GPreferences::IsPrefSharing(K("Other")));
    // The user's module ranks first and its "TRUE" is not "true", so its entry decides that Other
    // is not shared.
    userModule->Set(sharing, K("Other"), GString("TRUE"));
    EXPECT_FALSE(GPreferences::IsPrefSharing(K("Other")));
    userModule->Set(sharing, sharing, GString("true"));
    // The sharing group is never treated as shared, even when it is marked.
    EXPECT_FALSE(GPreferences::IsPrefSharing(sharing));
}

TEST_F(PreferencesTest, WithoutASharedModuleNoGroupIsShared)
{
    // The user's own file may name a shared group while nothing provides the
    // shared module: the group then stays with the user's module.
    const int user = GPreferences::cUserPrefModuleID;
    GPrefModule* userModule = Add(user);
    userModule->Set(GPreferences::cPrefSharingGroup, K("Shared"), GString("true"));
    userModule->Set(K("Shared"), K("k"), GString("mine"));
    // No module is registered under the shared id, so the mark is ignored and reads and writes
    // stay with the user's module.
    EXPECT_FALSE(GPreferences::IsPrefSharing(K("Shared")));
    EXPECT_EQ("mine", S(GPreferences::Get(K("Shared"), K("k"))));
    GPreferences::Set(K("Shared"), K("k"), GString("still mine"));
    EXPECT_EQ("still mine", S(userModule->Get(K("Shared"), K("k"))));
    // Marking and refreshing without a shared module must not throw.
    GPreferences::SetPrefSharing(user, K("Other"), true);
    GPreferences::Refresh();
}

TEST_F(PreferencesTest, LifeCycleOperationsReachEveryModule)
{
    GPrefModule* user = Add(GPreferences::cUserPrefModuleID);
    GPrefModule* memory = Add(GPreferences::cMemoryPrefModuleID);
    EXPECT_FALSE(GPreferences::IsDirty());
    GPreferences::Set(GPreferences::cMemoryPrefModuleID, K("G"), K("k"), GString("v"));
    // A write makes the whole preferences dirty, and FlushPrefs clears that.
    EXPECT_TRUE(GPreferences::IsDirty());
    GPreferences::FlushPrefs();
    EXPECT_FALSE(GPreferences::IsDirty());

    GPreferences::StartUsingTempModules();
    GPreferences::Set(GPreferences::cUserPrefModuleID, K("G"), K("t"), GString("temp"));
    GPreferences::SetIgnoreTemp(GPreferences::cMemoryPrefModuleID, K("G"), K("i"), GString("lasting"));
    // Ending temp use with false drops the write made while temp modules were in use. The
    // SetIgnoreTemp write went to the real module and stays.
    GPreferences::EndUsingTempModules(false);
    EXPECT_FALSE(user->Has(K("G"), K("t")));
    EXPECT_TRUE(memory->Has(K("G"), K("i")));
    // An end with no matching start has no effect.
    GPreferences::EndUsingTempModules(false); // unmatched: nothing happens

    GPrefMemoryModule update;
    update.Set(K("G"), K("u"), GString("updated"));
    GTable<GPair<int, const GPrefModule*>> updates;
    updates.AddItem(GPair<int, const GPrefModule*>(GPreferences::cUserPrefModuleID, &update));
    // The update for id 99 has no registered module and is skipped without an error.
    updates.AddItem(GPair<int, const GPrefModule*>(99, &update));
    GPreferences::UpdatePreferencesWith(updates);
    EXPECT_EQ("updated", S(user->Get(K("G"), K("u"))));

    GPreferences::SetEncoding(GUTF8Encoding::GetInstance());
    // Setting the encoding reaches the registered modules as well.
    EXPECT_EQ(GUTF8Encoding::GetInstance(), user->GetEncoding());
    EXPECT_EQ(GUTF8Encoding::GetInstance(), GPreferences::GetEncoding());
}

TEST_F(PreferencesTest, FinalizeFlushesEveryModuleEvenWhenOneFailsAndWritesOnlyWhatChanged)
{
    const std::string file = fSandbox.Path("Plugin.pref");
    GPreferences::SetPrefModule(GPreferences::cUserPrefModuleID,
        new GPrefFileModule(GPathName(file.c_str()), GUnicodeEncoding::GetInstance()), true);
    // The file module never received a value, so finalizing creates no file.
    GPreferences::Finalize();
    struct stat info;
    EXPECT_NE(0, ::stat(file.c_str(), &info)); // nothing set, nothing written

    GPreferences::Initialize();
    GPreferences::SetPrefModule(5, new FailingModule, true);
    GPreferences::SetPrefModule(GPreferences::cUserPrefModuleID,
        new GPrefFileModule(GPathName(file.c_str()), GUnicodeEncoding::GetInstance()), true);
    Add(GPreferences::cMemoryPrefModuleID);
    // The failing module is made dirty so that its flush throws during Finalize.
    GPreferences::Set(5, K("G"), K("k"), GString("fails"));
    GPreferences::Set(K("G"), K("k"), GString("saved"));
    // Finalize still goes on past the failure: it writes the user file, removes and deletes the
    // modules, and clears the encoding before the exception comes out.
    EXPECT_THROW(GPreferences::Finalize(), GException);
    EXPECT_EQ(nullptr, GPreferences::GetPrefModule(5));
    EXPECT_EQ(1, CountingModule::sDeleted);
    EXPECT_EQ(nullptr, GPreferences::GetEncoding());

    GPrefFileModule back(GPathName(file.c_str()), GUnicodeEncoding::GetInstance());
    EXPECT_EQ("saved", S(back.Get(K("G"), K("k"))));
    ASSERT_EQ(0, ::stat(file.c_str(), &info));
    // The inode is kept so the next part can tell whether the file was replaced.
    const ino_t written = info.st_ino;

    // Read again and finalized without a change: the file stays as it is.
    GPreferences::Initialize();
    GPreferences::SetPrefModule(GPreferences::cUserPrefModuleID,
        new GPrefFileModule(GPathName(file.c_str()), GUnicodeEncoding::GetInstance()), true);
    EXPECT_EQ("saved", S(GPreferences::Get(K("G"), K("k"))));
    GPreferences::Finalize();
    ASSERT_EQ(0, ::stat(file.c_str(), &info));
    // The same inode shows that finalizing without a change did not replace the file.
    EXPECT_EQ(written, info.st_ino);
}

TEST_F(PreferencesTest, TheDefaultModulesLieInThePreferenceFolders)
{
    // The flags ask for all four default modules under the name "Tester".
    GPreferences::SetDefaultModules(GString("Tester"),
        GPreferences::PrefDefaultModule(GPreferences::cDefaultUserModule | GPreferences::cDefaultSystemModule
            | GPreferences::cDefaultMemoryModule | GPreferences::cDefaultSharedModule));
    auto* user = dynamic_cast<GPrefFileModule*>(GPreferences::GetPrefModule(GPreferences::cUserPrefModuleID));
    auto* system
        = dynamic_cast<GPrefFileModule*>(GPreferences::GetPrefModule(GPreferences::cSystemPrefModuleID));
    ASSERT_NE(nullptr, user);
    ASSERT_NE(nullptr, system);
    // The user file ends in .uprefs and the system file in .sprefs, both named after the given
    // name.
    EXPECT_EQ("Tester.uprefs", S(user->GetPathName().GetLeaf()));
    EXPECT_EQ("Tester.sprefs", S(system->GetPathName().GetLeaf()));
    EXPECT_EQ(GUnicodeEncoding::GetInstance(), user->GetEncoding());
    EXPECT_NE(nullptr,
        dynamic_cast<GPrefMemoryModule*>(GPreferences::GetPrefModule(GPreferences::cMemoryPrefModuleID)));
    auto* shared = dynamic_cast<GPrefSharedFileModule*>(
        GPreferences::GetPrefModule(GPreferences::cSharedPrefModuleID));
    ASSERT_NE(nullptr, shared);
    // The shared file's leaf does not come from the given name, and it lies in the same folder as
    // the user's file.
    EXPECT_EQ("Brevane.uprefs", S(shared->GetPathName().GetLeaf()));
    EXPECT_TRUE(user->GetPathName().GetBranch() == shared->GetPathName().GetBranch());
    // Both files lie in the sandbox.
    const std::string root = fSandbox.Root();
    // Both paths begin with the sandbox root, so the test writes nothing outside it.
    EXPECT_EQ(0u, S(user->GetPathName().GetPortablePath()).find(root));
    EXPECT_EQ(0u, S(system->GetPathName().GetPortablePath()).find(root));

    const GPathName userPath = user->GetPathName();
    GPreferences::Set(K("G"), K("k"), GString("v"));
    GPreferences::Finalize();
    // The file is read back with a null encoding and the value still comes out.
    GPrefFileModule back(userPath, nullptr);
    EXPECT_EQ("v", S(back.Get(K("G"), K("k"))));
}

} // namespace
