// Unix modes in ZIP external attributes and Qt permissions, both ways, and
// the attributes the writer side gives a file or a folder.
#include "Sandbox.h"
#include "ZipSupport.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using P = QFileDevice;

TEST(ZipSupportTest, MapsEachModeBitToItsPermissionAndBack)
{
    // One mode bit of the attribute's high half and the single Qt permission it must read as, and
    // must be written back as.
    struct Case {
        unsigned long fAttribute;
        QFileDevice::Permission fPermission;
    };
    const Case cases[] = {
        {0x01000000ul, P::ReadOwner}, {0x00800000ul, P::WriteOwner}, {0x00400000ul, P::ExeOwner},
        {0x00200000ul, P::ReadGroup}, {0x00100000ul, P::WriteGroup}, {0x00080000ul, P::ExeGroup},
        {0x00040000ul, P::ReadOther}, {0x00020000ul, P::WriteOther}, {0x00010000ul, P::ExeOther},
    };
    for (const Case& c : cases) {
        // Failure messages then name the attribute of the case that failed.
        SCOPED_TRACE(c.fAttribute);
        // The type bits above and the MS-DOS bits below play no part.
        EXPECT_EQ(ZipSupport::GetPermissionsFromMacOSExternalFileAttributes(c.fAttribute | 0x80000000ul | 0x10),
                  QFileDevice::Permissions(c.fPermission));
        // Writing back gives the mode bit alone, with no type bit and no MS-DOS bits.
        EXPECT_EQ(ZipSupport::GetMacOSExternalFileAttributesFromPermissions(c.fPermission), c.fAttribute);
    }
    // The user permissions of Qt are not mode bits.
    EXPECT_EQ(ZipSupport::GetMacOSExternalFileAttributesFromPermissions(P::ReadUser | P::WriteUser | P::ExeUser), 0ul);
    // A round trip keeps the mode bits and drops the type bit: 0x81ED0000 reads as rwx for the
    // owner and r-x for group and other, and writes back as 0x01ED0000.
    EXPECT_EQ(ZipSupport::GetMacOSExternalFileAttributesFromPermissions(
                  ZipSupport::GetPermissionsFromMacOSExternalFileAttributes(0x81ED0000ul)),
              0x01ED0000ul);
}

// With no mode bits in the first argument, the reader gives execute for owner, group and other;
// the second argument's mode bits are ORed into what it reads.
TEST(ZipSupportTest, NoModeBitsMeansExecuteForAllJoinedWithTheExtraAttributes)
{
    const QFileDevice::Permissions allExecute = P::ExeOwner | P::ExeGroup | P::ExeOther;
    EXPECT_EQ(ZipSupport::GetPermissions(0x10, 0), allExecute);
    // Any mode bit turns that default off: 0x81A40000 reads as rw-r--r--, with no execute at all.
    EXPECT_EQ(ZipSupport::GetPermissions(0x81A40000ul, 0), P::ReadOwner | P::WriteOwner | P::ReadGroup | P::ReadOther);
    // An empty first argument still gets the all-execute default, joined with the owner read and
    // write of the extra attributes.
    EXPECT_EQ(ZipSupport::GetPermissions(0, 0x01800000), allExecute | P::ReadOwner | P::WriteOwner);
    // Owner read from the attribute and other-execute from the extra attributes simply add up,
    // with no default.
    EXPECT_EQ(ZipSupport::GetPermissions(0x01000000ul, 0x00010000), P::ReadOwner | P::ExeOther);
}

class ZipSupportFileTest : public testsupport::SandboxTest {};

TEST_F(ZipSupportFileTest, GivesTheWriterTheKindModeAndMsDosAttributes)
{
    const std::string file = fSandbox.Path("file.txt");
    ASSERT_TRUE(testsupport::WriteFile(file, "x"));
    std::filesystem::permissions(file, std::filesystem::perms(0640));
    const std::string folder = fSandbox.Path("folder");
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms(0750));

    zip_fileinfo info {};
    EXPECT_EQ(ZipSupport::GetExternalFileAttributes(QFileInfo(QString::fromStdString(file)), info, 0x20, 7), 0);
    // The file gets the regular-file type bit, its 0640 mode as 0x01A00000 among the owner bits,
    // and the MS-DOS byte 0x20 in the low bits.
    EXPECT_EQ(info.external_fa, 0x80000000ul | 0x01000000ul | 0x00800000ul | 0x01A00000ul | 0x20);
    EXPECT_EQ(ZipSupport::GetExternalFileAttributes(QFileInfo(QString::fromStdString(folder)), info, 0x10, 0), 0);
    // external_fa is set, not ORed, on the reused info: the folder's type bit 0x40000000 replaces
    // the file's, and its 0750 mode shows as 0x01E80000.
    EXPECT_EQ(info.external_fa, 0x40000000ul | 0x01000000ul | 0x00800000ul | 0x00400000ul | 0x01E80000ul | 0x10);
    // Negative MS-DOS attributes are sign-extended.
    ZipSupport::GetExternalFileAttributes(QFileInfo(QString::fromStdString(file)), info, -1, 0);
    // With -1 every bit of the result is set, so the type and mode bits disappear into the
    // all-ones value.
    EXPECT_EQ(info.external_fa, static_cast<unsigned long>(-1l));
}

} // namespace
