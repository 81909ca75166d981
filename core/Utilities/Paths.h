#pragma once

#include <filesystem>

namespace vanto::paths {

/// `$XDG_CONFIG_HOME/vanto`, or `~/.config/vanto` when the variable is unset,
/// empty or not absolute.
std::filesystem::path configDirectory();

/// `$XDG_STATE_HOME/vanto`, or `~/.local/state/vanto` (the logs folder).
std::filesystem::path stateDirectory();

/// The user's home folder: `$HOME`, else the password database's entry.
std::filesystem::path homeDirectory();

/// Writes `bytes` to `file` atomically: a temporary file in the same folder is
/// written, flushed to disk and renamed over `file`, so readers see either the
/// old or the new contents, never a torn file. Creates missing folders.
/// Returns false (and leaves `file` untouched) on any failure.
bool writeFileAtomically(const std::filesystem::path& file, const std::string& bytes);

}  // namespace vanto::paths
