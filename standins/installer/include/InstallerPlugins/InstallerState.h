// What the Installer knows about the installation under way, as its plug-in
// panes read it. The Installer (the host of the panes) fills it in.
#pragma once

#include <optional>
#include <string>

class InstallerState {
public:
    // The volume the package installs on: "/" for the start-up volume, else
    // the volume's mount point. None before the user has chosen one.
    const std::optional<std::string>& targetVolumePath() const { return fTargetVolumePath; }

    // The Installer's side.
    void setTargetVolumePath(std::optional<std::string> path) { fTargetVolumePath = std::move(path); }

private:
    std::optional<std::string> fTargetVolumePath;
};
