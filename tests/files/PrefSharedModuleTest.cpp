/*
 * Tests of the shared file module, which keeps preferences in one file that several modules and
 * processes read and write. Each test makes a fresh Prefs folder in the sandbox and opens
 * independent modules on the same Registry.prefs, then checks both the module state and the bytes
 * on disk. The tests cover the lock file beside the file, reading by byte-order mark against
 * writing in the module's own encoding, and replacing the file by a new inode. They also cover
 * setting damaged text aside, merging of other writers' changes and removals, and waiting on
 * another process's lock. Helper processes take line commands through ChildProcess and answer with
 * lines such as LOCKED or DONE.
 */
#include "ChildProcess.h"
#include "EncodingsEnvironment.h"
#include "GException.h"
#include "GPrefSharedFileModule.h"
#include "GStdSupport.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"
#include "PathProbes.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

::testing::Environment* const sEnvironment
    = ::testing::AddGlobalTestEnvironment(new testsupport::EncodingsEnvironment);

GPathName PathOf(const std::string& utf8)
{
    // The bytes are decoded as UTF-8 into a GString, and that string becomes the path; the byte
    // count is narrowed to int.
    return GPathName(GString(reinterpret_cast<const unsigned char*>(utf8.data()),
        static_cast<int>(utf8.size()), GUTF8Encoding::GetInstance()));
}

std::string UTF8(const GString& text)
{
    return GStdSupport::ToStdString(text, GUTF8Encoding::GetInstance());
}

std::string UTF8(const GPathName& path)
{
    // Paths are compared through their portable form, so the expected strings in the tests use
    // slashes.
    return UTF8(path.GetPortablePath());
}

using testsupport::Exists;


// ASCII text as UTF-16 little-endian with its byte-order mark.
std::string UTF16LE(const std::string& ascii)
{
    // Each character is followed by a zero high byte after the FF FE mark, so "ab" becomes FF FE
    // 61 00 62 00.
    std::string bytes = "\xFF\xFE";
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

std::string Get(const GPrefModule& module, const char* group, const char* key)
{
    return UTF8(module.Get(GBuffer(group), GBuffer(key)));
}

class PrefSharedModuleTest : public testsupport::SandboxTest {
protected:
    // The members are initialized in declaration order, so fFolder must stay above fFile and
    // fLockFile, which are built from it.
    std::string fFolder = fSandbox.Path("Prefs");
    std::string fFile = fFolder + "/Registry.prefs";
    std::string fLockFile = fFolder + "/Registry.prefslock";

    // mkdir must succeed, so each test starts with an empty folder, and ListFolder checks can list
    // exactly the files a test creates.
    void SetUp() override { ASSERT_EQ(::mkdir(fFolder.c_str(), 0700), 0); }

    std::unique_ptr<GPrefSharedFileModule> Open()
    {
        // Each call makes a separate module with its own in-memory copy, which is how the tests
        // stand in for separate writers on one file.
        return std::make_unique<GPrefSharedFileModule>(PathOf(fFile), GUnicodeEncoding::GetInstance());
    }
};

TEST_F(PrefSharedModuleTest, LockFileIsNamedAfterTheFile)
{
    // The lock name is the full path with "lock" appended when the leaf already has an extension
    // after its first character, and ".lock" otherwise: "Name" gets "Name.lock", and ".hidden"
    // gets ".hidden.lock".
    const std::pair<const char*, const char*> cases[] = {
        {"/p/Registry.prefs", "/p/Registry.prefslock"},
        {"/p/Name", "/p/Name.lock"},
        {"/p/a.b.c", "/p/a.b.clock"},
        {"/p/.hidden", "/p/.hidden.lock"},
        {"/Top.uprefs", "/Top.uprefslock"},
    };
    for (const auto& c : cases) {
        const GPrefSharedFileModule module(PathOf(c.first), GUnicodeEncoding::GetInstance());
        GPathName lockFile;
        module.GetLockPathName(lockFile);
        EXPECT_EQ(UTF8(lockFile), c.second);
    }
    // No leaf, no lock file name.
    const GPrefSharedFileModule root(PathOf("/"), GUnicodeEncoding::GetInstance());
    GPathName lockFile;
    // The path "/" has no leaf to build a lock name from, so the call throws instead of returning
    // a path.
    EXPECT_THROW(root.GetLockPathName(lockFile), GException);
}

TEST_F(PrefSharedModuleTest, MissingFileReadsEmptyAndTheFirstWriteCreatesBoth)
{
    auto module = Open();
    EXPECT_FALSE(module->Has(GBuffer("General"), GBuffer("UnitV3")));
    // A read of a missing file neither fails nor creates the lock file.
    EXPECT_FALSE(Exists(fLockFile));
    // Flushing a module with no changes leaves the folder empty.
    module->FlushPrefs(); // clean: nothing written
    EXPECT_FALSE(Exists(fFile));

    module->Set(GBuffer("General"), GBuffer("UnitV3"), GString("pt"));
    module->FlushPrefs();
    EXPECT_FALSE(module->IsDirty());
    EXPECT_TRUE(Exists(fLockFile));
    EXPECT_EQ(testsupport::ReadFile(fLockFile), "");
    // The lock file stays empty, and the data file is UTF-16LE with carriage-return line ends
    // because the module was opened with the Unicode encoding.
    EXPECT_EQ(testsupport::ReadFile(fFile),
        UTF16LE("#BEGINPREFS\r\r\"General\"\r#BEGINDICT\r\"UnitV3\" \"pt\"\r#ENDDICT\r\r#ENDPREFS\r"));
    EXPECT_EQ(testsupport::ListFolder(fFolder), (std::vector<std::string> {"Registry.prefs", "Registry.prefslock"}));
}

TEST_F(PrefSharedModuleTest, ByteOrderMarkDecidesReadingAndTheModuleEncodingWriting)
{
    // The text is UTF-8 with the EF BB BF mark and LF line ends. The mark tells the reader how to
    // decode it, so the two bytes C3 A9 come back as one character.
    ASSERT_TRUE(testsupport::WriteFile(fFile,
        "\xEF\xBB\xBF#BEGINPREFS\n\n\"G\"\n#BEGINDICT\n\"k\" \"caf\xC3\xA9\"\n#ENDDICT\n\n#ENDPREFS\n"));
    auto module = Open();
    EXPECT_EQ(Get(*module, "G", "k"), "caf\xC3\xA9");

    module->Set(GBuffer("G"), GBuffer("k"), GString("x"));
    module->FlushPrefs();
    // After a write the file is in the module's encoding with CR line ends, whatever encoding it
    // was read in.
    EXPECT_EQ(testsupport::ReadFile(fFile),
        UTF16LE("#BEGINPREFS\r\r\"G\"\r#BEGINDICT\r\"k\" \"x\"\r#ENDDICT\r\r#ENDPREFS\r"));
}

// A write goes to a new file that replaces the old one in one step: whoever
// still reads the old file reads it whole.
TEST_F(PrefSharedModuleTest, WriteReplacesTheFileInOneStep)
{
    auto module = Open();
    module->Set(GBuffer("G"), GBuffer("a"), GString("1"));
    module->FlushPrefs();
    struct stat before;
    ASSERT_EQ(::stat(fFile.c_str(), &before), 0);

    module->Set(GBuffer("G"), GBuffer("b"), GString("2"));
    module->FlushPrefs();
    struct stat after;
    ASSERT_EQ(::stat(fFile.c_str(), &after), 0);
    // A different inode shows the file was replaced by a new one, not rewritten in place.
    EXPECT_NE(before.st_ino, after.st_ino);
    // No temporary file is left next to the two expected ones.
    EXPECT_EQ(testsupport::ListFolder(fFolder), (std::vector<std::string> {"Registry.prefs", "Registry.prefslock"}));
}

TEST_F(PrefSharedModuleTest, DamagedFileIsCopiedAsideBeforeItIsWrittenOver)
{
    const std::string copy = fFile + ".damaged";
    // One text stops in the middle of a value and the other has no preferences markup at all; both
    // must be set aside.
    const std::vector<std::string> damaged = {
        UTF16LE("#BEGINPREFS\r\r\"G\"\r#BEGINDICT\r\"k\" \"v"),
        "garbage that is no preferences text",
    };
    for (const std::string& text : damaged) {
        ASSERT_TRUE(testsupport::WriteFile(fFile, text));
        auto module = Open();
        EXPECT_TRUE(module->IsFileKept());
        module->Set(GBuffer("G"), GBuffer("new"), GString("value"));
        module->FlushPrefs();
        EXPECT_FALSE(module->IsDirty());
        // The copy holds the damaged bytes unchanged.
        EXPECT_EQ(testsupport::ReadFile(copy), text);
        // A fresh module reads the new value, so the flush replaced the damaged file with one that
        // parses.
        EXPECT_EQ(Get(*Open(), "G", "new"), "value");
    }
    // Without its end phrase the text reads whole and is merged as usual.
    ASSERT_TRUE(testsupport::WriteFile(fFile, UTF16LE("#BEGINPREFS\r\r\"G\"\r#BEGINDICT\r\"k\" \"v\"\r#ENDDICT\r")));
    // The copy left by the loop is removed so that the check further down sees a copy made by the
    // later flush.
    ASSERT_EQ(::unlink(copy.c_str()), 0);
    {
        auto module = Open();
        EXPECT_FALSE(module->IsFileKept());
        module->Set(GBuffer("G"), GBuffer("new"), GString("value"));
        module->FlushPrefs();
        auto back = Open();
        EXPECT_EQ(Get(*back, "G", "k"), "v");
        EXPECT_EQ(Get(*back, "G", "new"), "value");
    }
    // A file damaged after the module read it is caught by the read under
    // the write lock: it is copied aside, and the module's own content
    // becomes the file.
    ASSERT_TRUE(testsupport::WriteFile(fFile, ""));
    auto module = Open();
    module->Set(GBuffer("G"), GBuffer("k"), GString("v"));
    // The file is damaged after Open read it, so only the read done during the flush can notice
    // it.
    ASSERT_TRUE(testsupport::WriteFile(fFile, damaged[0]));
    module->FlushPrefs();
    EXPECT_EQ(testsupport::ReadFile(copy), damaged[0]);
    EXPECT_EQ(Get(*Open(), "G", "k"), "v");
    EXPECT_EQ(testsupport::ListFolder(fFolder),
        (std::vector<std::string> {"Registry.prefs", "Registry.prefs.damaged", "Registry.prefslock"}));
    // Later flushes merge again.
    module->Set(GBuffer("G"), GBuffer("l"), GString("w"));
    module->FlushPrefs();
    auto back = Open();
    EXPECT_EQ(Get(*back, "G", "k"), "v");
    EXPECT_EQ(Get(*back, "G", "l"), "w");
    // The copy is not replaced by the now valid file, so a good file is never set aside.
    EXPECT_EQ(testsupport::ReadFile(copy), damaged[0]);
}

// Two modules that read the same file: each write keeps what the other
// wrote, and removals count as changes.
TEST_F(PrefSharedModuleTest, WritesKeepTheChangesOfOtherWriters)
{
    {
        // The scope destroys the setup module before the two test modules read the file.
        auto setup = Open();
        setup->Set(GBuffer("G"), GBuffer("stays"), GString("1"));
        setup->Set(GBuffer("G"), GBuffer("removed"), GString("1"));
        setup->Set(GBuffer("Gone"), GBuffer("k"), GString("1"));
        setup->FlushPrefs();
    }
    auto first = Open();
    auto second = Open();
    first->Set(GBuffer("G"), GBuffer("first"), GString("1"));
    first->Remove(GBuffer("G"), GBuffer("removed"));
    first->FlushPrefs();
    second->Set(GBuffer("G"), GBuffer("second"), GString("2"));
    second->Set(GBuffer("G"), GBuffer("stays"), GString("changed"));
    second->RemoveGroup(GBuffer("Gone"));
    // The second module read the file before the first flushed. Its flush must still keep first's
    // key and first's removal, and apply its own group removal.
    second->FlushPrefs();
    // The second module now holds the merged state.
    EXPECT_EQ(Get(*second, "G", "first"), "1");

    auto check = Open();
    EXPECT_EQ(Get(*check, "G", "first"), "1");
    EXPECT_EQ(Get(*check, "G", "second"), "2");
    // A value changed by the later writer wins over the value both read at the start.
    EXPECT_EQ(Get(*check, "G", "stays"), "changed");
    EXPECT_FALSE(check->Has(GBuffer("G"), GBuffer("removed")));
    EXPECT_FALSE(check->Has(GBuffer("Gone"), GBuffer("k")));
}

// A writer waits while another process reads under the shared lock.
TEST_F(PrefSharedModuleTest, WriteWaitsForAReaderOfAnotherProcess)
{
    auto module = Open();
    module->Set(GBuffer("G"), GBuffer("k"), GString("v"));
    module->FlushPrefs();

    // The helper takes a shared lock on the lock file when asked with "lock s" and answers LOCKED
    // once it holds it.
    testsupport::ChildProcess reader(testsupport::HelperPath("LockFileHelper"));
    ASSERT_TRUE(reader.WaitForReady());
    ASSERT_TRUE(reader.WriteLine("lock s " + fLockFile));
    std::string answer;
    ASSERT_TRUE(reader.ReadLine(answer));
    ASSERT_EQ(answer, "LOCKED");

    std::atomic<bool> released(false);
    std::atomic<bool> writtenAfterRelease(false);
    module->Set(GBuffer("G"), GBuffer("k"), GString("w"));
    std::thread writer([&]() {
        module->FlushPrefs();
        // The flag is read only after FlushPrefs returns, so it records whether the flush ended
        // after the release below.
        writtenAfterRelease = released.load();
    });
    // released is set before the unlock command is sent. A flush that did not wait for the reader
    // could therefore finish with released still false.
    released = true;
    ASSERT_TRUE(reader.WriteLine("unlock"));
    // The helper's reply confirms the unlock before the thread is joined.
    ASSERT_TRUE(reader.ReadLine(answer));
    writer.join();
    EXPECT_TRUE(writtenAfterRelease);
    EXPECT_EQ(Get(*Open(), "G", "k"), "w");
}

// Three processes add keys at the same time, one flush per key: no key may
// be lost.
TEST_F(PrefSharedModuleTest, ConcurrentWritersLoseNoUpdate)
{
    const int count = 25;
    // Each helper adds count keys named by its prefix to the same file while this process adds its
    // own, all started by "go" at about the same time.
    testsupport::ChildProcess keeping(
        testsupport::HelperPath("PrefSharedHelper"), {fFile, "keep", std::to_string(count), "keep"});
    testsupport::ChildProcess fresh(
        testsupport::HelperPath("PrefSharedHelper"), {fFile, "fresh", std::to_string(count), "new"});
    ASSERT_TRUE(keeping.WaitForReady());
    ASSERT_TRUE(fresh.WaitForReady());
    ASSERT_TRUE(keeping.WriteLine("go"));
    ASSERT_TRUE(fresh.WriteLine("go"));

    auto module = Open();
    // One flush per key gives the most chances for the three writers to overlap.
    for (int i = 0; i < count; ++i) {
        const std::string key = "test" + std::to_string(i);
        module->Set(GBuffer("Keys"), GBuffer(key.c_str()), GString(key.c_str()));
        module->FlushPrefs();
    }
    std::string answer;
    ASSERT_TRUE(keeping.ReadLine(answer, 60000));
    EXPECT_EQ(answer, "DONE");
    ASSERT_TRUE(fresh.ReadLine(answer, 60000));
    EXPECT_EQ(answer, "DONE");
    EXPECT_EQ(keeping.Wait(), 0);
    EXPECT_EQ(fresh.Wait(), 0);

    auto check = Open();
    GTable<GBuffer> keys;
    check->GetGroupPreferences(GBuffer("Keys"), keys);
    // 3 * 25 = 75 keys: every key of every writer must be present, with its own name as its value.
    EXPECT_EQ(keys.GetCount(), 3 * count);
    for (const char* prefix : {"keep", "fresh", "test"}) {
        for (int i = 0; i < count; ++i) {
            const std::string key = prefix + std::to_string(i);
            EXPECT_EQ(Get(*check, "Keys", key.c_str()), key);
        }
    }
}

} // namespace
