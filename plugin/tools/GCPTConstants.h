// GCPTConstants: fixed names of the plug-in's own files and folders.
#pragma once

class GCPTConstants {
public:
    GCPTConstants() = delete;

    // Leaf name of the plug-in's preference file, in its preference folder.
    static const char cPluginPreferenceFile[];
    // Name of the plug-in's communication folder.
    static const char cPluginCommFolderName[];
};
