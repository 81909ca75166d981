#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vanto {

/// One GET request.
struct HttpRequest {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    /// A connection that cannot be made, or a transfer that makes no progress,
    /// for this long ends with a transport error.
    double stallTimeoutSeconds = 30;
    /// A reply body larger than this ends with a transport error; 0 means no limit.
    std::uint64_t maximumBodyBytes = 0;
};

/// What came back: either a transport error (no reply at all) or a status code and body.
struct HttpResponse {
    bool transportSucceeded = false;
    std::string errorDescription;  ///< set when the transport failed
    long statusCode = 0;
    std::string body;  ///< empty for downloads to a file

    bool isSuccess() const { return transportSucceeded && statusCode >= 200 && statusCode <= 299; }
};

/// The updater's view of the network, so that tests can stand in for it.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    /// Fetches the request's address into memory.
    virtual HttpResponse get(const HttpRequest& request) = 0;
    /// Fetches the request's address into `file`, which must not exist yet (created 0600).
    virtual HttpResponse download(const HttpRequest& request, const std::filesystem::path& file) = 0;
};

/// libcurl with TLS verification; follows redirects. Only https addresses are
/// fetched, and plain http only to a loopback host (127.0.0.1, ::1, localhost).
class CurlHttpClient : public HttpClient {
public:
    HttpResponse get(const HttpRequest& request) override;
    HttpResponse download(const HttpRequest& request, const std::filesystem::path& file) override;
};

/// Whether the text forms an address this updater will download from: https to
/// any host, or http to a loopback host.
bool isAcceptableDownloadURL(const std::string& url);

}  // namespace vanto
