#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace vanto::bundle_exchange {

/// Starts a detached "/bin/sh" that waits until process `processId` has gone,
/// then replaces `runningBundle` with a copy of `newBundle`: the copy is staged
/// beside the running bundle, the two are swapped by rename (the old one is put
/// back if the swap fails), the bundle's "bin/vanto" is started again and, after
/// a good swap, `temporaryFolder` is removed. The paths reach the shell only as
/// arguments. Returns at once; false (with a reason) when the shell cannot start.
bool start(pid_t processId, const std::filesystem::path& runningBundle, const std::filesystem::path& newBundle,
           const std::filesystem::path& temporaryFolder, std::string& error);

/// The shell script that start() runs; its positional parameters are the
/// process identifier, the running bundle, the new bundle and the temporary folder.
const char* script();

/// Opens the folder holding `item` in the desktop's file manager (xdg-open),
/// without waiting for it. Failures are ignored.
void revealInFileManager(const std::filesystem::path& item);

}  // namespace vanto::bundle_exchange
