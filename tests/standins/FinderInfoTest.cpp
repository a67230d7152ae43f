// The Finder information of the File Manager stand-in: the invisible flag
// and the codes, kept where the Foundation stand-in keeps them.
#include <CarbonCore/Files.h>
#include <CarbonCore/Finder.h>
#include <CoreFoundation/CFURL.h>
#include <Foundation/NSFileManager.h>
#include <Foundation/NSFileManagerFaults.h>
#include <Foundation/NSURL.h>

#include "Sandbox.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

// SetUp makes a folder and a file in the sandbox, then sets a probe attribute on the file. Only an
// ENOTSUP failure skips the test; any other setxattr failure lets it run.
class FinderInfoTest : public testsupport::SandboxTest {
protected:
    void SetUp() override
    {
        fFolder = fSandbox.Path("folder");
        ASSERT_EQ(::mkdir(fFolder.c_str(), 0700), 0);
        fFile = fSandbox.Path("file.txt");
        ASSERT_TRUE(testsupport::WriteFile(fFile, "x"));
        if (::setxattr(fFile.c_str(), "user.ostrel.probe", "1", 1, 0) != 0 && errno == ENOTSUP)
            GTEST_SKIP() << "the sandbox's file system keeps no user attributes";
    }

    // Unlike a ref built by hand, this goes through FSPathMakeRef, so the item must exist. A
    // failure is recorded against the path, but the zeroed ref is still returned.
    static FSRef RefOf(const std::string& path)
    {
        FSRef ref {};
        EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr) << path;
        return ref;
    }

    static bool HiddenByFoundation(const std::string& path)
    {
        std::optional<bool> hidden;
        EXPECT_TRUE(NSURL::fileURLWithPath(path)->getResourceValue(hidden, NSURLIsHiddenKey, nullptr));
        return hidden.value_or(false);
    }

    std::string fFolder;
    std::string fFile;
};

// For both a folder and a file, the item must start visible. Setting kIsInvisible through
// FSSetCatalogInfo must make Foundation see it as hidden and must read back set. Clearing the flag
// must make it visible again.
TEST_F(FinderInfoTest, TheInvisibleFlagIsTheHiddenFlag)
{
    for (const std::string& path : {fFolder, fFile}) {
        const FSRef ref = RefOf(path);
        FSCatalogInfo info {};
        ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr), noErr);
        FileInfo finder;
        // finderInfo is raw bytes, so it is copied into a FileInfo to reach the flags and copied
        // back before each set.
        std::memcpy(&finder, info.finderInfo, sizeof finder);
        EXPECT_EQ(finder.finderFlags & kIsInvisible, 0) << path;

        finder.finderFlags |= kIsInvisible;
        std::memcpy(info.finderInfo, &finder, sizeof finder);
        ASSERT_EQ(FSSetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info), noErr);
        EXPECT_TRUE(HiddenByFoundation(path)) << path;
        ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr), noErr);
        std::memcpy(&finder, info.finderInfo, sizeof finder);
        EXPECT_EQ(finder.finderFlags & kIsInvisible, kIsInvisible) << path;

        // The cast back to UInt16 is needed because ~ promotes the operand to int.
        finder.finderFlags = static_cast<UInt16>(finder.finderFlags & ~kIsInvisible);
        std::memcpy(info.finderInfo, &finder, sizeof finder);
        ASSERT_EQ(FSSetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info), noErr);
        EXPECT_FALSE(HiddenByFoundation(path)) << path;
    }
}

// Type and creator codes written through NSFileManager must show in the FileInfo read by the File
// Manager. Writing that FileInfo back with the flag also set must leave the codes as Foundation
// reads them.
TEST_F(FinderInfoTest, AFilesCodesGoBothWays)
{
    NSFileAttributes codes;
    codes.fHFSTypeCode = 0x54455854; // 'TEXT'
    codes.fHFSCreatorCode = 0x74747874; // 'ttxt'
    ASSERT_TRUE(NSFileManager::defaultManager().setAttributes(codes, fFile, nullptr));
    const FSRef ref = RefOf(fFile);
    FSCatalogInfo info {};
    ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr), noErr);
    FileInfo finder;
    std::memcpy(&finder, info.finderInfo, sizeof finder);
    EXPECT_EQ(finder.fileType, 0x54455854u);
    EXPECT_EQ(finder.fileCreator, 0x74747874u);

    // Writing the information back with the flag set keeps the codes.
    finder.finderFlags |= kIsInvisible;
    std::memcpy(info.finderInfo, &finder, sizeof finder);
    ASSERT_EQ(FSSetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info), noErr);
    const std::optional<NSFileAttributes> read = NSFileManager::defaultManager().attributesOfItemAtPath(fFile, nullptr);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->fHFSTypeCode, 0x54455854u);
    EXPECT_EQ(read->fHFSCreatorCode, 0x74747874u);
}

// The fault scope limits the injected faults to this block. EIO on reading an attribute becomes
// ioErr, and EACCES on writing one becomes afpAccessDenied. After the folder is removed, the ref
// still holds its path, and both calls then report fnfErr.
TEST_F(FinderInfoTest, FailuresComeBackAsResultCodes)
{
    FSRef ref = RefOf(fFolder);
    FSCatalogInfo info {};
    {
        NSFileManagerFaultScope faults;
        NSFileManagerInjectFault(NSFileSystemCall::GetAttribute, EIO);
        EXPECT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr), ioErr);
        NSFileManagerInjectFault(NSFileSystemCall::SetAttribute, EACCES);
        EXPECT_EQ(FSSetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info), afpAccessDenied);
    }
    ASSERT_EQ(::rmdir(fFolder.c_str()), 0);
    EXPECT_EQ(FSSetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info), fnfErr);
    EXPECT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr), fnfErr);
}

// CFURLGetFSRef gives a ref with the folder's path unchanged when the folder exists, and returns
// false for a missing path. Each CFStringRef and CFURLRef made here is released.
TEST_F(FinderInfoTest, AURLGivesAReferenceOnlyToWhatExists)
{
    CFStringRef path = CFStringCreateWithCString(nullptr, fFolder.c_str(), kCFStringEncodingUTF8);
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, true);
    FSRef ref {};
    EXPECT_TRUE(CFURLGetFSRef(url, &ref));
    EXPECT_EQ(std::string(ref.path), fFolder);
    CFRelease(url);
    CFRelease(path);

    path = CFStringCreateWithCString(nullptr, fSandbox.Path("missing").c_str(), kCFStringEncodingUTF8);
    url = CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, false);
    EXPECT_FALSE(CFURLGetFSRef(url, &ref));
    CFRelease(url);
    CFRelease(path);
}

} // namespace
