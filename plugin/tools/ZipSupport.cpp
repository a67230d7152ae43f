/*
 * Converts between the Unix mode bits in a ZIP entry's external attributes and Qt permissions.
 * Both directions walk the one table, cModeBits, so reading and writing use the same bit pairs.
 * The writer side also adds a folder or file bit and owner access taken from QFileInfo before
 * joining the table's bits.
 */
#include "ZipSupport.h"

#include <QFileInfo>

namespace {

struct ModeBit {
    unsigned long fAttribute;
    QFileDevice::Permission fPermission;
};

// Each row pairs one attribute bit with one Qt permission, from owner read (bit 24) down to others
// execute (bit 16); a row added here changes both conversions.
constexpr ModeBit cModeBits[] = {
    {0x01000000ul, QFileDevice::ReadOwner},  {0x00800000ul, QFileDevice::WriteOwner},
    {0x00400000ul, QFileDevice::ExeOwner},   {0x00200000ul, QFileDevice::ReadGroup},
    {0x00100000ul, QFileDevice::WriteGroup}, {0x00080000ul, QFileDevice::ExeGroup},
    {0x00040000ul, QFileDevice::ReadOther},  {0x00020000ul, QFileDevice::WriteOther},
    {0x00010000ul, QFileDevice::ExeOther},
};

constexpr unsigned long cFolderAttribute = 0x40000000ul;
constexpr unsigned long cFileAttribute = 0x80000000ul;

} // namespace

QFileDevice::Permissions ZipSupport::GetPermissionsFromMacOSExternalFileAttributes(unsigned long attributes)
{
    QFileDevice::Permissions permissions;
    for (const ModeBit& bit : cModeBits) {
        if (attributes & bit.fAttribute)
            permissions |= bit.fPermission;
    }
    return permissions;
}

unsigned long ZipSupport::GetMacOSExternalFileAttributesFromPermissions(QFileDevice::Permissions permissions)
{
    unsigned long attributes = 0;
    for (const ModeBit& bit : cModeBits) {
        if (permissions.testFlag(bit.fPermission))
            attributes |= bit.fAttribute;
    }
    return attributes;
}

QFileDevice::Permissions ZipSupport::GetPermissions(unsigned long attributes, int extraAttributes)
{
    QFileDevice::Permissions permissions = GetPermissionsFromMacOSExternalFileAttributes(attributes);
    // An entry with no mode bit (for example attributes 0) gets execute for owner, group and
    // others before the extra attributes are joined.
    if (!permissions)
        permissions = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    return permissions
        | GetPermissionsFromMacOSExternalFileAttributes(static_cast<unsigned long>(static_cast<long>(extraAttributes)));
}

int ZipSupport::GetExternalFileAttributes(const QFileInfo& file, zip_fileinfo& info, int dosAttributes, unsigned int)
{
    unsigned long attributes = static_cast<unsigned long>(static_cast<long>(dosAttributes));
    attributes |= file.isDir() ? cFolderAttribute : cFileAttribute;
    // Owner read is always set; owner write and execute follow what QFileInfo reports for the
    // running user, and then the file's own permissions are joined.
    attributes |= 0x01000000ul;
    if (file.isWritable())
        attributes |= 0x00800000ul;
    if (file.isExecutable())
        attributes |= 0x00400000ul;
    attributes |= GetMacOSExternalFileAttributesFromPermissions(file.permissions());
    info.external_fa = attributes;
    return 0;
}
