#pragma once

#include <filesystem>
#include <string>
#include <system_error>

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
/// A `file` that is a symbolic link is written through: its final target is replaced (the
/// temporary file is made in the target's folder) and the link stays. An existing file keeps
/// its permission bits; a new one is readable by its owner only.
/// Returns false (and leaves `file` untouched) on any failure; `error`, when given, then
/// holds the system's reason.
bool writeFileAtomically(const std::filesystem::path& file, const std::string& bytes,
                         std::error_code* error = nullptr);

/// Where a write to `file` lands: `file` itself, or the final target of the symbolic links it
/// names (a dangling link's target included).
std::filesystem::path resolveSymbolicLinks(const std::filesystem::path& file);

}  // namespace vanto::paths
