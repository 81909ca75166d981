#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vanto::bundle_signature {

/// Inside a bundle: the folder that holds its signature, excluded from the manifest.
inline constexpr const char* kSignatureFolderName = "CodeSignature";
inline constexpr const char* kManifestFileName = "Manifest";
inline constexpr const char* kSignatureFileName = "Signature";

/// An Ed25519 key pair as lowercase hex (public: 32 bytes, secret: 64 bytes).
struct KeyPair {
    std::string publicKeyHex;
    std::string secretKeyHex;
};

KeyPair generateKeyPair();
/// The public half of a secret key; none when the text is not a secret key.
std::optional<std::string> publicKeyForSecretKey(const std::string& secretKeyHex);

/// The canonical manifest of a bundle folder: a header line, then one line per
/// regular file ("755" or "644", its SHA-256, its path relative to the bundle),
/// sorted by path. None (with a reason) when the folder holds a link, a special
/// file or a name with a line break.
std::optional<std::string> makeManifest(const std::filesystem::path& bundle, std::string& error);

/// Writes the bundle's manifest and its detached signature into the signature folder.
bool sign(const std::filesystem::path& bundle, const std::string& secretKeyHex, std::string& error);

/// True when the stored manifest carries a valid signature by `publicKeyHex` and
/// the bundle's files match it exactly (no file missing, added or changed).
/// An empty or malformed key verifies nothing.
bool verify(const std::filesystem::path& bundle, const std::string& publicKeyHex, std::string& error);

/// SHA-256 of a file's contents, as lowercase hex; none when it cannot be read.
std::optional<std::string> sha256OfFile(const std::filesystem::path& file);

}  // namespace vanto::bundle_signature
