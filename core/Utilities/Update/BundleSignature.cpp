/*
 * Builds a deterministic text manifest of a bundle folder and signs or checks it with Ed25519
 * through libsodium. The manifest is a header followed by one sorted line per file: mode, SHA-256
 * and relative path. sign writes that manifest and a hex detached signature into the signature
 * folder, which makeManifest skips, so writing them does not change what was signed. verify checks
 * the stored manifest against the public key first. It then rebuilds the manifest from disk and
 * requires byte equality, plus exactly two entries in the signature folder. Keys and signatures
 * travel as hex text.
 */
#include "Utilities/Update/BundleSignature.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <vector>

#include <sodium.h>

#include "Utilities/Paths.h"

namespace vanto::bundle_signature {
namespace {

namespace fs = std::filesystem;

// The header is part of the signed bytes, so changing it invalidates every existing signature.
constexpr const char* kManifestHeader = "vanto-bundle-manifest 1\n";

bool initializeSodium() {
    static std::once_flag once;
    static bool ready = false;
    // call_once runs sodium_init once even if several threads arrive together. sodium_init returns
    // 0 or 1 when usable and -1 on failure, hence >= 0.
    std::call_once(once, [] { ready = sodium_init() >= 0; });
    return ready;
}

std::string toHex(const unsigned char* bytes, std::size_t size) {
    // sodium_bin2hex writes a terminating NUL, hence the extra byte that pop_back removes: 32
    // bytes use a 65-character buffer and yield 64 digits.
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

std::optional<std::vector<unsigned char>> fromHex(const std::string& hex, std::size_t size) {
    // The length must match exactly: a 64-byte key needs exactly 128 digits.
    if (hex.size() != size * 2) return std::nullopt;
    std::vector<unsigned char> bytes(size);
    std::size_t length = 0;
    const char* end = nullptr;
    // No separators are allowed (the ignore set is null), and the parse must consume the whole
    // text and fill every byte, so any non-hex character rejects the input.
    if (sodium_hex2bin(bytes.data(), size, hex.data(), hex.size(), nullptr, &length, &end) != 0 || length != size ||
        end != hex.data() + hex.size()) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::string> readFile(const fs::path& file) {
    std::ifstream input(file, std::ios::binary);
    if (!input) return std::nullopt;
    std::string contents((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    // Reaching end of file is expected here; only bad() marks a real read error.
    if (input.bad()) return std::nullopt;
    return contents;
}

// Strips trailing newline, carriage return and space, so keys read from files ending in "\n" or
// "\r\n" parse; leading whitespace is kept and makes fromHex fail.
std::string trimmedLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

KeyPair generateKeyPair() {
    initializeSodium();
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    KeyPair pair{toHex(publicKey, sizeof publicKey), toHex(secretKey, sizeof secretKey)};
    // Only the local copy is wiped; the returned hex string still holds the secret.
    sodium_memzero(secretKey, sizeof secretKey);
    return pair;
}

std::optional<std::string> publicKeyForSecretKey(const std::string& secretKeyHex) {
    if (!initializeSodium()) return std::nullopt;
    auto secret = fromHex(trimmedLine(secretKeyHex), crypto_sign_SECRETKEYBYTES);
    if (!secret) return std::nullopt;
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    // A libsodium Ed25519 secret key stores its public half in its last 32 bytes, and this copies
    // those bytes out.
    crypto_sign_ed25519_sk_to_pk(publicKey, secret->data());
    sodium_memzero(secret->data(), secret->size());
    return toHex(publicKey, sizeof publicKey);
}

std::optional<std::string> sha256OfFile(const fs::path& file) {
    if (!initializeSodium()) return std::nullopt;
    // The "e" mode flag is a glibc extension that opens with close-on-exec, so the stream does not
    // leak into spawned processes.
    std::FILE* input = std::fopen(file.c_str(), "rbe");
    if (!input) return std::nullopt;
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    unsigned char buffer[64 * 1024];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, input)) > 0) crypto_hash_sha256_update(&state, buffer, n);
    const bool failed = std::ferror(input) != 0;
    std::fclose(input);
    if (failed) return std::nullopt;
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    return toHex(digest, sizeof digest);
}

std::optional<std::string> makeManifest(const fs::path& bundle, std::string& error) {
    std::error_code ec;
    // symlink_status means a link to a folder is refused as a bundle; on error ec is set and the
    // check fails too.
    if (!fs::is_directory(fs::symlink_status(bundle, ec))) {
        error = bundle.string() + " is not a folder";
        return std::nullopt;
    }
    struct Line {
        std::string path;
        std::string text;
    };
    std::vector<Line> lines;
    const fs::path signatureFolder = bundle / kSignatureFolderName;
    // increment(ec) reports errors through ec instead of throwing; the loop then stops and the
    // check after it returns the message.
    for (auto it = fs::recursive_directory_iterator(bundle, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path& path = it->path();
        if (path == signatureFolder) {
            // The signature folder and everything in it stay out of the manifest, so sign can
            // write there afterwards.
            it.disable_recursion_pending();
            continue;
        }
        const std::string relative = path.lexically_relative(bundle).generic_string();
        // Each manifest entry ends in "\n", so a name containing a line break could make one entry
        // read as two lines.
        if (relative.find_first_of("\n\r") != std::string::npos) {
            error = "a file name holds a line break";
            return std::nullopt;
        }
        auto status = it->symlink_status(ec);
        if (ec) break;
        // Folders get no line of their own, so adding or removing an empty folder leaves the
        // manifest unchanged.
        if (fs::is_directory(status)) continue;
        if (!fs::is_regular_file(status)) {
            error = relative + " is a link or special file";
            return std::nullopt;
        }
        auto digest = sha256OfFile(path);
        if (!digest) {
            error = relative + " cannot be read";
            return std::nullopt;
        }
        // Any execute bit gives "755" and none gives "644"; other bits are ignored, so 0700
        // records 755 and 0600 records 644.
        const bool executable =
            (status.permissions() & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) !=
            fs::perms::none;
        lines.push_back({relative, std::string(executable ? "755 " : "644 ") + *digest + " " + relative + "\n"});
    }
    if (ec) {
        error = bundle.string() + ": " + ec.message();
        return std::nullopt;
    }
    // Sorting by byte order makes the text independent of directory iteration order; for example
    // "Z" sorts before "a".
    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.path < b.path; });
    std::string manifest = kManifestHeader;
    for (const Line& line : lines) manifest += line.text;
    return manifest;
}

bool sign(const fs::path& bundle, const std::string& secretKeyHex, std::string& error) {
    if (!initializeSodium()) {
        error = "the cryptography library could not start";
        return false;
    }
    auto secret = fromHex(trimmedLine(secretKeyHex), crypto_sign_SECRETKEYBYTES);
    if (!secret) {
        error = "the secret key is not 128 hexadecimal digits";
        return false;
    }
    auto manifest = makeManifest(bundle, error);
    if (!manifest) return false;
    unsigned char signature[crypto_sign_BYTES];
    // The signature covers exactly the manifest bytes that are written to disk next.
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(manifest->data()),
                         manifest->size(), secret->data());
    sodium_memzero(secret->data(), secret->size());
    const fs::path folder = bundle / kSignatureFolderName;
    if (!paths::writeFileAtomically(folder / kManifestFileName, *manifest) ||
        !paths::writeFileAtomically(folder / kSignatureFileName, toHex(signature, sizeof signature) + "\n")) {
        error = "cannot write the signature into " + folder.string();
        return false;
    }
    return true;
}

bool verify(const fs::path& bundle, const std::string& publicKeyHex, std::string& error) {
    if (!initializeSodium()) {
        error = "the cryptography library could not start";
        return false;
    }
    auto publicKey = fromHex(trimmedLine(publicKeyHex), crypto_sign_PUBLICKEYBYTES);
    if (!publicKey) {
        error = "this build carries no valid signing key";
        return false;
    }
    const fs::path folder = bundle / kSignatureFolderName;
    std::error_code ec;
    // symlink_status makes a link in place of the folder or either file count as unsigned; ec is
    // overwritten by each call, and an error yields false.
    if (!fs::is_directory(fs::symlink_status(folder, ec)) ||
        !fs::is_regular_file(fs::symlink_status(folder / kManifestFileName, ec)) ||
        !fs::is_regular_file(fs::symlink_status(folder / kSignatureFileName, ec))) {
        error = "the bundle is not signed";
        return false;
    }
    auto storedManifest = readFile(folder / kManifestFileName);
    auto signatureText = readFile(folder / kSignatureFileName);
    auto signature = signatureText ? fromHex(trimmedLine(*signatureText), crypto_sign_BYTES) : std::nullopt;
    if (!storedManifest || !signature) {
        error = "the bundle's signature is unreadable";
        return false;
    }
    // The cheap check against the stored manifest comes first, so a bad signature is rejected
    // without hashing every file.
    if (crypto_sign_verify_detached(signature->data(), reinterpret_cast<const unsigned char*>(storedManifest->data()),
                                    storedManifest->size(), publicKey->data()) != 0) {
        error = "the signature does not match the signing key";
        return false;
    }
    // Errors from makeManifest, such as a link, a special file or an unreadable file, pass through
    // in error.
    auto actualManifest = makeManifest(bundle, error);
    if (!actualManifest) return false;
    // Only the signature folder's own two files may sit beside the signed ones.
    std::size_t signatureEntries = 0;
    // makeManifest skips this folder, so counting its entries catches an extra file there. A
    // listing error stops the count short, which fails the check.
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        ++signatureEntries;
    }
    // Byte equality catches a missing, added or altered file and a changed execute bit alike.
    if (*actualManifest != *storedManifest || signatureEntries != 2) {
        error = "the bundle's files differ from its signed manifest";
        return false;
    }
    return true;
}

}  // namespace vanto::bundle_signature
