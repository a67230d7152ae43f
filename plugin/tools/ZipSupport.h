// ZipSupport: Unix file modes in ZIP external file attributes and Qt
// permissions. The high 16 bits of an entry's external attributes hold the
// Unix mode; its nine permission bits sit at bits 16 (others execute) to 24
// (owner read). Only the Owner, Group and Other permissions of Qt are used.
#pragma once

#include <QFileDevice>

#include <quazip/zip.h>

class QFileInfo;

class ZipSupport {
public:
    ZipSupport() = delete;

    static QFileDevice::Permissions GetPermissionsFromMacOSExternalFileAttributes(unsigned long attributes);
    // The nine mode bits in attribute position, nothing else.
    static unsigned long GetMacOSExternalFileAttributesFromPermissions(QFileDevice::Permissions permissions);
    // The permissions of `attributes`, or execute for owner, group and others
    // when it carries no mode bit; joined with those of `extraAttributes`.
    static QFileDevice::Permissions GetPermissions(unsigned long attributes, int extraAttributes);
    // Writer side: sets `info.external_fa` from the file and the MS-DOS
    // attributes (sign-extended); the last argument plays no part. Returns 0.
    static int GetExternalFileAttributes(const QFileInfo& file, zip_fileinfo& info, int dosAttributes,
                                         unsigned int unused);
};
