// PUNIXOwnFolder: a folder of the current user's own below a folder where
// anyone may create items (the shared temporary folder): it must be a real
// folder of the current user, not a link.
#pragma once

class GPathName;

class PUNIXOwnFolder {
public:
    PUNIXOwnFolder() = delete;

    // Makes `folder` (mode 0700) when it is missing. True when it is then a
    // folder, not a link, owned by the current user.
    static bool MakeOwnFolder(const GPathName& folder);
};
