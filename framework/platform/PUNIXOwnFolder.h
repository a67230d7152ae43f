// PUNIXOutputFolder: the checks on the folders that exported results go to,
// which lie below the shared temporary folder where anyone may create
// items: each must be a real folder of the current user, not a link.
#pragma once

class GPathName;

class PUNIXOutputFolder {
public:
    PUNIXOutputFolder() = delete;

    // Makes `folder` (the user's own: mode 0700) when it is missing. True
    // when it is then a folder, not a link, owned by the current user.
    static bool MakeOwnFolder(const GPathName& folder);
};
