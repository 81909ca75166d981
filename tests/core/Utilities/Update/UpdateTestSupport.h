/*
 * Shared updater test helpers that work together: writeFile and makeBundle lay out bundle folders,
 * zipFolder archives them the way the updater's own code does, and ZipBuilder writes archives
 * entry by entry with chosen names and modes. LoopbackServer serves those archives and releaseJson
 * replies from a background thread while recording request headers. listNames reads folders back
 * for assertions. Replies are looked up per request under one mutex, so tests may change them
 * between installs.
 */
#pragma once

// Fixtures of the updater's tests: a loopback HTTP server, release payloads,
// signed bundles and hand-made (also malicious) zip archives.

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <zip.h>

#include "Utilities/Update/BundleSignature.h"
#include "Utilities/Update/ZipArchive.h"
#include "support/TemporaryDirectory.h"

namespace vanto::testing {

/// An HTTP server on 127.0.0.1 with a fixed reply per path. A stalled path sends
/// a few bytes and then nothing until the server is destroyed.
class LoopbackServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        // When set, the body is ignored: two bytes are sent and the reply then hangs until the
        // server is destroyed or 20 seconds pass.
        bool stall = false;
    };

    LoopbackServer() {
        // One handler for every path; headers are recorded before the lookup, so even 404 requests
        // appear in userAgents().
        server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            Reply reply;
            {
                std::lock_guard lock(mutex_);
                userAgents_.push_back(request.get_header_value("User-Agent"));
                accepts_.push_back(request.get_header_value("Accept"));
                auto it = replies_.find(request.path);
                // An unserved path gets 404 with an empty body.
                if (it == replies_.end()) {
                    response.status = 404;
                    return;
                }
                // The reply is copied under the lock, so the response is built without holding it.
                reply = it->second;
            }
            response.status = reply.status;
            if (!reply.stall) {
                response.set_content(reply.body, "application/octet-stream");
                return;
            }
            // Declares 1,000,000 bytes; the first call sends "PK", then blocks until stopping_ or
            // 20 seconds, and returning false ends the response short of its declared length.
            response.set_content_provider(1'000'000, "application/octet-stream",
                                          [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                              if (offset == 0) sink.write("PK", 2);
                                              std::unique_lock lock(mutex_);
                                              release_.wait_for(lock, std::chrono::seconds(20),
                                                                [this] { return stopping_; });
                                              return false;
                                          });
        });
        // Binds to a free port chosen by the system; base() reports it.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() only reaches a server that runs already.
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // stopping_ is set and release_ notified before stop(), so a stalled content provider returns
    // instead of holding the server thread; the join then waits for listen to end.
    ~LoopbackServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        release_.notify_all();
        server_.stop();
        thread_.join();
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string url(const std::string& path) const { return base() + path; }

    // Replaces any earlier reply for the path; later requests get the new one.
    void serve(const std::string& path, Reply reply) {
        std::lock_guard lock(mutex_);
        replies_[path] = std::move(reply);
    }
    void serveFile(const std::string& path, const std::filesystem::path& file) {
        // Reads the file as raw bytes; an unopenable file yields an empty body.
        std::ifstream input(file, std::ios::binary);
        serve(path, {200, std::string((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>())});
    }
    std::vector<std::string> userAgents() const {
        std::lock_guard lock(mutex_);
        return userAgents_;
    }
    std::vector<std::string> accepts() const {
        std::lock_guard lock(mutex_);
        return accepts_;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    // Mutable so the const getters can lock it.
    mutable std::mutex mutex_;
    std::condition_variable release_;
    bool stopping_ = false;
    std::map<std::string, Reply> replies_;
    std::vector<std::string> userAgents_;
    std::vector<std::string> accepts_;
};

// Creates missing parent folders, and sets mode 0755 or 0644 explicitly so the result does not
// depend on the umask.
inline void writeFile(const std::filesystem::path& file, const std::string& contents, bool executable = false) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << contents;
    ::chmod(file.c_str(), executable ? 0755 : 0644);
}

/// A bundle folder "<parent>/Vanto.app" whose "bin/vanto" runs `program` (a shell script body).
inline std::filesystem::path makeBundle(const std::filesystem::path& parent, const std::string& version,
                                        const std::string& commit, const std::string& program = "exit 0\n") {
    const auto bundle = parent / "Vanto.app";
    // A shell script, so the bundle's program runs without building anything.
    writeFile(bundle / "bin/vanto", "#!/bin/sh\n" + program, true);
    // The version and commit keys are what BundleInfo::read and the tests' version checks go
    // through.
    writeFile(bundle / "Info.json",
              R"({"CFBundleShortVersionString": ")" + version + R"(", "VantoCommitSHA": ")" + commit + R"("})");
    writeFile(bundle / "share/vanto/models/hand.bin", std::string(4096, '\x2a'));
    return bundle;
}

/// Zips a folder with zip_archive::create, failing the test on error.
inline void zipFolder(const std::filesystem::path& folder, const std::filesystem::path& archive) {
    std::string error;
    ASSERT_TRUE(zip_archive::create(folder, archive, error)) << error;
}

/// Writes an archive entry by entry, including entries a safe tool would never make.
class ZipBuilder {
public:
    explicit ZipBuilder(const std::filesystem::path& archive) {
        int error = 0;
        // ZIP_CREATE | ZIP_TRUNCATE makes a new archive or empties an existing one.
        zip_ = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    }
    ~ZipBuilder() {
        if (zip_) zip_close(zip_);
    }
    ZipBuilder& add(const std::string& name, const std::string& contents, unsigned mode = S_IFREG | 0644) {
        // libzip reads buffer sources only when the archive is closed, so each copy is kept in
        // sources_ until the builder is destroyed; the final 0 tells libzip not to free it.
        auto* copy = new std::string(contents);
        sources_.emplace_back(copy);
        zip_source_t* source = zip_source_buffer(zip_, copy->data(), copy->size(), 0);
        zip_int64_t index = zip_file_add(zip_, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        // The Unix mode goes in the high 16 bits of the external attributes, which is where
        // unpackers read file type and permissions.
        zip_file_set_external_attributes(zip_, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, mode << 16);
        return *this;
    }
    ZipBuilder& addSymlink(const std::string& name, const std::string& target) {
        // The link target is stored as the entry's contents, marked with S_IFLNK.
        return add(name, target, S_IFLNK | 0777);
    }
    void close() {
        // Writes the archive; clearing zip_ stops the destructor from closing it twice.
        zip_close(zip_);
        zip_ = nullptr;
    }

private:
    zip_t* zip_ = nullptr;
    std::vector<std::unique_ptr<std::string>> sources_;
};

/// The release service's reply for one release.
inline std::string releaseJson(const std::string& tag, const std::string& body, const std::string& target,
                               const std::string& assetsJson = "[]") {
    // Values are placed between quotes as given; published_at is fixed.
    return R"({"tag_name": ")" + tag + R"(", "published_at": "2026-01-02T03:04:05Z", "body": ")" + body +
           R"(", "target_commitish": ")" + target + R"(", "assets": )" + assetsJson + "}";
}

/// Names directly inside `folder`, sorted.
inline std::vector<std::string> listNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error_code form a missing folder yields an empty list instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace vanto::testing
