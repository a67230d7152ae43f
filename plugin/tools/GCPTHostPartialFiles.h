// GCPTHostPartialFiles: what a host killed while it puts an exported file in
// place leaves beside it.
//
// The host writes an exported file whole: as an unnamed file first, then
// linked in beside its target under the hidden name
// ".<leaf>.<process id>.<attempt>.part", then renamed over the target (the
// name the export reserved). It holds an flock on the file from before the
// file has a name until after the rename, so a partial file whose lock can
// be had is one whose writer is gone; one a live writer holds is never
// touched.
#pragma once

#include <string>

class GPathName;

class GCPTHostPartialFiles {
public:
    GCPTHostPartialFiles() = delete;

    // Whether `name` (native bytes) is the name of a partial file of `leaf`;
    // of any leaf when `leaf` is empty.
    static bool IsPartialName(const std::string& name, const std::string& leaf);

    // Removes the partial files of `item` beside it whose writer is gone.
    static void RemoveStaleBeside(const GPathName& item) noexcept;
    // Removes the partial files of any leaf right in `folder` whose writer
    // is gone.
    static void RemoveStaleIn(const GPathName& folder) noexcept;
};
