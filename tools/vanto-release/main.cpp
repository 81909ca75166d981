// vanto-release: the release signing key and the release bundle.
//
//   vanto-release keygen SECRET_KEY_FILE       new key pair; prints the public key
//   vanto-release public-key SECRET_KEY_FILE   prints the public key of a secret key
//   vanto-release info BUNDLE SOURCE_DIR       writes BUNDLE/Info.json from SOURCE_DIR's git state
//   vanto-release sign SECRET_KEY_FILE BUNDLE [EXPECTED_PUBLIC_KEY]
//   vanto-release verify PUBLIC_KEY BUNDLE
//   vanto-release zip BUNDLE ARCHIVE

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Utilities/Update/BundleSignature.h"
#include "Utilities/Update/UpdateConfiguration.h"
#include "Utilities/Update/ZipArchive.h"

namespace {

using namespace vanto;

// Returns exit code 1 so that callers can write `return fail(...)` in one step.
int fail(const std::string& message) {
    std::cerr << "vanto-release: " << message << "\n";
    return 1;
}

int usage() {
    std::cerr << "usage: vanto-release keygen SECRET_KEY_FILE\n"
                 "       vanto-release public-key SECRET_KEY_FILE\n"
                 "       vanto-release info BUNDLE SOURCE_DIR\n"
                 "       vanto-release sign SECRET_KEY_FILE BUNDLE [EXPECTED_PUBLIC_KEY]\n"
                 "       vanto-release verify PUBLIC_KEY BUNDLE\n"
                 "       vanto-release zip BUNDLE ARCHIVE\n";
    // Exit code 2 marks a usage error, separate from the 1 that fail returns.
    return 2;
}

bool readSecretKey(const std::string& file, std::string& key) {
    std::ifstream input(file);
    // Only the first line is taken as the key, and it is not trimmed. A missing file or an empty
    // first line gives false.
    return static_cast<bool>(std::getline(input, key)) && !key.empty();
}

/// Runs git with `arguments` in `folder` and returns its first output line, or `fallback`.
std::string gitOutput(const std::string& folder, std::vector<std::string> arguments, const std::string& fallback) {
    // The child writes git's stdout into pipeEnds[1], and the parent reads it from pipeEnds[0].
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return fallback;
    pid_t child = ::fork();
    // In the child, stdout is redirected into the pipe and stderr to /dev/null, so git's messages
    // stay off the terminal. Then git replaces the process, and exit status 127 is left only if
    // execvp fails.
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        ::close(pipeEnds[0]);
        // With `-C folder`, git runs as if it had been started in that folder.
        std::vector<std::string> all = {"git", "-C", folder};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        // These pointers point into the strings in `all`, which stays alive until execvp.
        for (auto& argument : all) argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::execvp("git", argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    // read returns 0 at end of file only once no process holds the write end open, which is why
    // the parent closes pipeEnds[1] first.
    std::string output;
    char buffer[256];
    ssize_t n = 0;
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    // A failed fork, a nonzero exit (including 127 from a failed exec) or death by a signal all
    // return the fallback.
    if (child < 0 || ::waitpid(child, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return fallback;
    }
    // If there is no newline, find returns npos and substr keeps the whole output.
    output = output.substr(0, output.find('\n'));
    return output.empty() ? fallback : output;
}

int keygen(const std::string& file) {
    const auto pair = bundle_signature::generateKeyPair();
    // O_EXCL refuses to overwrite an existing key file, and mode 0600 leaves it readable only by
    // its owner.
    int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) return fail(file + ": cannot create (it must not exist yet)");
    const std::string line = pair.secretKeyHex + "\n";
    // A short write counts as a failure.
    const bool written = ::write(descriptor, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    // The close result is checked as well. The public key is printed only after the secret key has
    // been stored.
    if (::close(descriptor) != 0 || !written) return fail(file + ": cannot write");
    std::cout << pair.publicKeyHex << "\n";
    return 0;
}

int info(const std::string& bundle, const std::string& sourceFolder) {
    // Takes the nearest reachable tag that matches v[0-9]*, e.g. "v2.3.1".
    std::string version = gitOutput(sourceFolder, {"describe", "--tags", "--abbrev=0", "--match", "v[0-9]*"}, "");
    // Removes every 'v' in the string, so "v2.3.1" becomes "2.3.1".
    std::erase(version, 'v');
    // Without a matching tag or without git, the version is "1.0.0", and the commit below falls
    // back to "local-dev".
    if (version.empty()) version = "1.0.0";
    const std::string commit = gitOutput(sourceFolder, {"rev-parse", "--short=7", "HEAD"}, "local-dev");
    // ordered_json writes the keys in insertion order, so version comes before commit.
    nlohmann::ordered_json json;
    json[BundleInfo::kVersionKey] = version;
    json[BundleInfo::kCommitKey] = commit;
    // The BUNDLE folder must already exist. An existing Info.json is replaced.
    std::ofstream output(std::filesystem::path(bundle) / BundleInfo::kInfoFileName, std::ios::trunc);
    output << json.dump(2) << "\n";
    // Checked after writing, so a failure to open and a failure to write are both reported here.
    if (!output) return fail(bundle + ": cannot write " + BundleInfo::kInfoFileName);
    std::cout << "Vanto " << version << " (" << commit << ")\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The program name is dropped, so args[0] is the command.
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage();
    const std::string& command = args[0];
    // Filled with a message by the bundle_signature and zip_archive calls when they return false.
    std::string error;

    // Each command needs an exact argument count. Any other count falls through to the usage
    // message at the end.
    if (command == "keygen" && args.size() == 2) return keygen(args[1]);
    if (command == "public-key" && args.size() == 2) {
        std::string secret;
        if (!readSecretKey(args[1], secret)) return fail(args[1] + ": cannot read the secret key");
        auto key = bundle_signature::publicKeyForSecretKey(secret);
        if (!key) return fail(args[1] + ": not a secret key");
        std::cout << *key << "\n";
        return 0;
    }
    if (command == "info" && args.size() == 3) return info(args[1], args[2]);
    if (command == "sign" && (args.size() == 3 || args.size() == 4)) {
        std::string secret;
        // An empty path, e.g. from an unset variable in a build script, gets its own hint.
        if (args[1].empty()) return fail("no secret key file given (set VANTO_RELEASE_SECRET_KEY_FILE)");
        if (!readSecretKey(args[1], secret)) return fail(args[1] + ": cannot read the secret key");
        auto publicKey = bundle_signature::publicKeyForSecretKey(secret);
        if (!publicKey) return fail(args[1] + ": not a secret key");
        // A bundle whose own build cannot verify its successors would be the last one ever installed.
        if (args.size() == 4 && args[3] != *publicKey) {
            // This check runs before sign is called, so a mismatch stops the run before signing.
            return fail("the build's VANTO_UPDATE_PUBLIC_KEY is not this secret key's public key " + *publicKey);
        }
        if (!bundle_signature::sign(args[2], secret, error)) return fail(error);
        std::cout << "signed " << args[2] << "\n";
        return 0;
    }
    if (command == "verify" && args.size() == 3) {
        // On the command line the key comes before the bundle, but verify takes the bundle first.
        if (!bundle_signature::verify(args[2], args[1], error)) return fail(error);
        std::cout << "valid\n";
        return 0;
    }
    if (command == "zip" && args.size() == 3) {
        // Clears any old archive before create. This overload of remove throws filesystem_error if
        // the removal fails for any reason other than the file not existing.
        std::filesystem::remove(args[2]);
        if (!zip_archive::create(args[1], args[2], error)) return fail(error);
        std::cout << "wrote " << args[2] << "\n";
        return 0;
    }
    // Reached for an unknown command or a wrong argument count.
    return usage();
}
