#pragma once
// Finds a bundle resource by name. Main thread (reads the environment and the file system).
#include <string>

namespace iplug {

// Searches, stopping at the first existing file (an empty name finds nothing):
//  1. <bundle>/Contents/Resources/<name without extension>.<type>, when the name's extension equals type
//     (any case); the bundle is the ".vst3" folder holding our .so (bundleDir overrides it when not empty);
//  2. <the user's Music folder (GetUserMusicDir)>/<sharedSubPath>/Resources/<last path component without extension>.<type>,
//     on the same extension condition (skipped when sharedSubPath is empty);
//  3. the name itself as a file path.
// Returns the path found, or an empty string.
std::string LocateResource(const char* name, const char* type, const char* sharedSubPath = "quillovar",
                           const char* bundleDir = nullptr);

// The ".vst3" folder that holds the shared object containing this code, or "" when not in a bundle.
std::string GetBundleDir();
// The user's Music folder: $XDG_MUSIC_DIR when set, else the XDG_MUSIC_DIR line of
// $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config/user-dirs.dirs), else ~/Music. "" when no home is known.
// That file is read as text, never by a shell: only XDG_MUSIC_DIR="$HOME/..." or ="/..." lines count.
std::string GetUserMusicDir();

} // namespace iplug
