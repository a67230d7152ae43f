// What the Installer knows about the installation under way, as its plug-in
// panes read it. The Installer (the host of the panes) fills it in.
#pragma once

#include <optional>
#include <string>

class InstallerState {
public:
    // The volume the package installs on: the volume's mount point, or "/"
    // for the start-up volume. None before the user has chosen one.
    //
    // The start-up volume is the local root here (OSTREL_LOCAL_ROOT), as
    // for every other stand-in: with a local root set, the panes read its
    // path in place of "/", so that they work inside it.
    std::optional<std::string> targetVolumePath() const;

    // The Installer's side.
    void setTargetVolumePath(std::optional<std::string> path) { fTargetVolumePath = std::move(path); }

private:
    std::optional<std::string> fTargetVolumePath;
};
