#pragma once
// The folder that holds the player's progress: `--data-dir DIR` when given, else the per-user data
// folder that SDL chooses for the platform (on Linux $XDG_DATA_HOME/zellik/zellik/, falling back
// to ~/.local/share/zellik/zellik/).
#include <string>
#include <string_view>

namespace zk::DataDir {

// Uses `dir` instead of the per-user folder from now on; an empty string removes the override.
// Set it before the preferences store is first used: an open store stays where it was opened.
void setOverride(std::string_view dir);

// The folder, created when missing. Empty when no folder can be named at all (no home folder);
// a folder that cannot be created is still returned, and logged: opening files in it then fails,
// and callers fall back as they do for any unwritable folder.
std::string path();

}  // namespace zk::DataDir
