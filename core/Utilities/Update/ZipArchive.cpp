/*
 * Unpacks and packs zip archives with libzip. extract works in two passes: it first describes
 * every entry, checking its name, its Unix type and the declared sizes against the limits without
 * writing anything, and then creates folders and streams file contents while counting the real
 * bytes. create walks a folder in sorted order and adds a top-level folder entry, then each folder
 * and regular file, recording Unix attributes that keep only the executable bit. Archives are held
 * in a ZipHandle that discards them on any early return, and a created archive is written only by
 * a successful zip_close.
 */
#include "Utilities/Update/ZipArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <zip.h>

namespace vanto::zip_archive {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kDirectoryMode = 0755;
constexpr mode_t kExecutableMode = 0755;
constexpr mode_t kFileMode = 0644;

using ZipHandle = std::unique_ptr<zip_t, decltype(&zip_discard)>;

// An entry that passed describeEntry: its checked path parts, whether it is a folder, and the mode
// its file gets.
struct Entry {
    zip_uint64_t index = 0;
    std::vector<std::string> components;
    bool isDirectory = false;
    mode_t mode = kFileMode;
};

/// The name's path components; none when the name is absolute or steps outside.
std::optional<std::vector<std::string>> safeComponents(const std::string& name) {
    // Both an empty name and an absolute one such as "/etc/x" are refused.
    if (name.empty() || name.front() == '/') return std::nullopt;
    std::vector<std::string> components;
    std::size_t start = 0;
    // The loop runs once past the last slash so the final part is handled; "a/./b//c" gives "a",
    // "b", "c", while any ".." part, as in "a/../b", refuses the whole name.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string component = name.substr(start, end - start);
        if (component == "..") return std::nullopt;
        if (!component.empty() && component != ".") components.push_back(std::move(component));
        start = end + 1;
    }
    // A name made only of slashes and dots, such as "./", names nothing and is refused.
    if (components.empty()) return std::nullopt;
    return components;
}

std::optional<Entry> describeEntry(zip_t* archive, zip_uint64_t index, std::string& error) {
    const char* rawName = zip_get_name(archive, index, 0);
    if (!rawName) {
        error = "unreadable entry name";
        return std::nullopt;
    }
    const std::string name = rawName;
    auto components = safeComponents(name);
    if (!components) {
        error = "entry \"" + name + "\" leaves the destination folder";
        return std::nullopt;
    }
    Entry entry;
    entry.index = index;
    entry.components = std::move(*components);
    // A trailing slash marks a folder; Unix attributes below may also mark one.
    entry.isDirectory = name.back() == '/';

    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // Types are checked only for entries whose attributes come from a Unix system; other entries
    // keep the kind their name implies and mode 0644.
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX) {
        // The Unix mode sits in the upper 16 bits of the external attributes.
        const mode_t mode = attributes >> 16;
        const mode_t type = mode & S_IFMT;
        if (type == S_IFDIR) {
            entry.isDirectory = true;
        } else if (type != 0 && type != S_IFREG) {
            error = "entry \"" + name + "\" is a link or special file";
            return std::nullopt;
        } else if (entry.isDirectory && type == S_IFREG) {
            error = "entry \"" + name + "\" is both a file and a folder";
            return std::nullopt;
        }
        // Any execute bit, for owner, group or others, gives 0755; none gives 0644.
        entry.mode = (mode & 0111) != 0 ? kExecutableMode : kFileMode;
    }
    return entry;
}

/// Creates `path` as a folder unless a real folder (not a link) is there already.
bool ensureDirectory(const fs::path& path, std::string& error) {
    if (::mkdir(path.c_str(), kDirectoryMode) == 0) return true;
    const int mkdirError = errno;
    struct stat info {};
    // lstat rather than stat, so a link that points to a folder is not accepted; an existing
    // non-folder is reported as ENOTDIR.
    if (mkdirError == EEXIST && ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
    error = path.string() + ": " + std::strerror(mkdirError == EEXIST ? ENOTDIR : mkdirError);
    return false;
}

bool writeEntry(zip_t* archive, const Entry& entry, const fs::path& target, std::uint64_t& totalBytes,
                const ExtractionLimits& limits, std::string& error) {
    // The entry stream is closed by zip_fclose on every return path.
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> input(zip_fopen_index(archive, entry.index, 0), &zip_fclose);
    if (!input) {
        error = std::string("cannot read entry: ") + zip_strerror(archive);
        return false;
    }
    // O_EXCL and O_NOFOLLOW make the open fail when anything, a link included, already exists at
    // the target; the file stays 0600 until all its bytes are written.
    int output = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (output < 0) {
        error = target.string() + ": " + std::strerror(errno);
        return false;
    }
    char buffer[64 * 1024];
    bool ok = true;
    while (ok) {
        zip_int64_t n = zip_fread(input.get(), buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            error = std::string("cannot read entry: ") + zip_file_strerror(input.get());
            ok = false;
            break;
        }
        // totalBytes is shared across all entries, so the limit applies to the archive as a whole,
        // counted from the bytes actually read.
        totalBytes += static_cast<std::uint64_t>(n);
        if (totalBytes > limits.maximumTotalBytes) {
            error = "archive unpacks to more than the allowed size";
            ok = false;
            break;
        }
        for (zip_int64_t written = 0; written < n;) {
            ssize_t w = ::write(output, buffer + written, static_cast<std::size_t>(n - written));
            // A write interrupted by a signal is retried with the same offset.
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                error = target.string() + ": " + std::strerror(errno);
                ok = false;
                break;
            }
            written += w;
        }
    }
    // The final mode is set only after a complete write.
    if (ok && ::fchmod(output, entry.mode) != 0) {
        error = target.string() + ": " + std::strerror(errno);
        ok = false;
    }
    // A close error is reported only when nothing failed before, so the first reason is the one
    // kept in error.
    if (::close(output) != 0 && ok) {
        error = target.string() + ": " + std::strerror(errno);
        ok = false;
    }
    return ok;
}

}  // namespace

bool extract(const fs::path& archivePath, const fs::path& destination, const ExtractionLimits& limits,
             std::string& error) {
    int openError = 0;
    ZipHandle archive(zip_open(archivePath.c_str(), ZIP_RDONLY, &openError), &zip_discard);
    if (!archive) {
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, openError);
        error = std::string("cannot open archive: ") + zip_error_strerror(&zipError);
        zip_error_fini(&zipError);
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    // A negative count is libzip's error result and is refused together with counts above the
    // limit.
    if (count < 0 || static_cast<std::uint64_t>(count) > limits.maximumEntries) {
        error = "archive has too many entries";
        return false;
    }

    // Check every entry before anything is written, so a refused archive leaves nothing behind.
    std::vector<Entry> entries;
    std::uint64_t declaredBytes = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        auto entry = describeEntry(archive.get(), static_cast<zip_uint64_t>(i), error);
        if (!entry) return false;
        zip_stat_t info;
        // Only sizes that libzip marks valid are added; the running sum is checked after each
        // entry.
        if (zip_stat_index(archive.get(), entry->index, 0, &info) == 0 && (info.valid & ZIP_STAT_SIZE)) {
            declaredBytes += info.size;
            if (declaredBytes > limits.maximumTotalBytes) {
                error = "archive unpacks to more than the allowed size";
                return false;
            }
        }
        entries.push_back(std::move(*entry));
    }

    // Real sizes are counted while unpacking too: the declared ones may lie.
    std::uint64_t totalBytes = 0;
    for (const Entry& entry : entries) {
        fs::path target = destination;
        // A file's parts other than the last are folders; "a/b/c.txt" ensures "a" and "a/b" and
        // then writes "c.txt". safeComponents never returns an empty list, so size() - 1 cannot
        // wrap.
        const std::size_t folders = entry.isDirectory ? entry.components.size() : entry.components.size() - 1;
        for (std::size_t i = 0; i < folders; ++i) {
            target /= entry.components[i];
            if (!ensureDirectory(target, error)) return false;
        }
        if (entry.isDirectory) continue;
        target /= entry.components.back();
        if (!writeEntry(archive.get(), entry, target, totalBytes, limits, error)) return false;
    }
    return true;
}

bool create(const fs::path& folder, const fs::path& archivePath, std::string& error) {
    std::error_code ec;
    // symlink_status keeps a link to a folder from being accepted as the folder.
    if (!fs::is_directory(fs::symlink_status(folder, ec))) {
        error = folder.string() + " is not a folder";
        return false;
    }
    int openError = 0;
    // ZIP_EXCL makes this fail when a file already exists at archivePath.
    ZipHandle archive(zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_EXCL, &openError), &zip_discard);
    if (!archive) {
        error = archivePath.string() + ": cannot create archive";
        return false;
    }
    const std::string top = folder.filename().string();
    std::vector<fs::path> paths;
    // Iteration stops at the first error, which is reported below.
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        paths.push_back(it->path());
    }
    if (ec) {
        error = folder.string() + ": " + ec.message();
        return false;
    }
    // Sorting gives a fixed entry order, and since a path sorts before any path it is a prefix of,
    // each folder comes before its contents.
    std::sort(paths.begin(), paths.end());

    auto addDirectory = [&](const std::string& name) {
        zip_int64_t index = zip_dir_add(archive.get(), name.c_str(), ZIP_FL_ENC_UTF_8);
        return index >= 0 && zip_file_set_external_attributes(archive.get(), static_cast<zip_uint64_t>(index), 0,
                                                               ZIP_OPSYS_UNIX, (S_IFDIR | kDirectoryMode) << 16) == 0;
    };
    // The top entry is the folder's own name, e.g. "Vanto.app", so unpacking recreates the folder
    // itself.
    if (!addDirectory(top)) {
        error = std::string("cannot add folder: ") + zip_strerror(archive.get());
        return false;
    }
    for (const fs::path& path : paths) {
        // For example "<folder>/bin/vanto" becomes "Vanto.app/bin/vanto".
        const std::string name = top + "/" + path.lexically_relative(folder).generic_string();
        auto status = fs::symlink_status(path, ec);
        if (fs::is_directory(status)) {
            if (!addDirectory(name)) {
                error = name + ": " + zip_strerror(archive.get());
                return false;
            }
            continue;
        }
        if (!fs::is_regular_file(status)) {
            error = name + " is a link or special file";
            return false;
        }
        const bool executable =
            (status.permissions() & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) !=
            fs::perms::none;
        zip_source_t* source = zip_source_file(archive.get(), path.c_str(), 0, -1);
        zip_int64_t index = source ? zip_file_add(archive.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // The source is freed here only when adding failed; after a successful zip_file_add
            // the archive owns it.
            if (source) zip_source_free(source);
            error = name + ": " + zip_strerror(archive.get());
            return false;
        }
        const mode_t mode = S_IFREG | (executable ? kExecutableMode : kFileMode);
        zip_file_set_external_attributes(archive.get(), static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(mode) << 16);
    }
    // zip_close writes the archive; when it fails the handle is still open, and ZipHandle discards
    // it.
    if (zip_close(archive.get()) != 0) {
        error = std::string("cannot write archive: ") + zip_strerror(archive.get());
        return false;
    }
    // A successful zip_close has already freed the handle, so the unique_ptr must not discard it
    // again.
    archive.release();
    return true;
}

}  // namespace vanto::zip_archive
