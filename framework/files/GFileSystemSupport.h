// The absolute-path check shared by the file-system facade and its callers.
#pragma once

class GPathName;

class GFileSystemSupport {
public:
    GFileSystemSupport() = delete;

    // Throws GSimpleException 40068 "Invalid path" for a relative path.
    static void ThrowIfRelative(const GPathName& path);
};
