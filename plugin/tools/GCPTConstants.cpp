/*
 * Defines the plug-in's preference file and communication folder names declared in the header.
 */
#include "GCPTConstants.h"

const char GCPTConstants::cPluginPreferenceFile[] = "OstrelPlugins.pref";
const char GCPTConstants::cPluginCommFolderName[] = "OstrelPlugins";
