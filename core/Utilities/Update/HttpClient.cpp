/*
 * Performs the updater's HTTP GETs with libcurl. classifyAddress accepts https to any host and
 * plain http only to a loopback name. perform sets up one easy handle with matching protocol and
 * redirect limits, stall timeouts and size caps. Reply bytes go through receive into a Transfer,
 * which either appends to a string (get) or writes to a descriptor (download). Transfer records
 * why receive refused data, so perform can report a size cap or write error in place of curl's
 * generic failure.
 */
#include "Utilities/Update/HttpClient.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include <curl/curl.h>

namespace vanto {
namespace {

void initializeCurlOnce() {
    static std::once_flag once;
    // call_once makes curl_global_init run once even when threads race to make the first request.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

enum class AddressKind { unusable, secure, loopbackPlain };

AddressKind classifyAddress(const std::string& text) {
    initializeCurlOnce();
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
    // With no flags, curl's parser does not guess a scheme, so text such as "example.org/x" is
    // rejected here.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return AddressKind::unusable;
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK ||
        curl_url_get(url.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) {
        // curl_free does nothing on a null pointer, so both are freed whichever lookup failed.
        curl_free(scheme);
        curl_free(host);
        return AddressKind::unusable;
    }
    const std::string schemeText = scheme;
    const std::string hostText = host;
    curl_free(scheme);
    curl_free(host);
    if (hostText.empty()) return AddressKind::unusable;
    if (schemeText == "https") return AddressKind::secure;
    if (schemeText == "http" && (hostText == "127.0.0.1" || hostText == "[::1]" || hostText == "localhost")) {
        return AddressKind::loopbackPlain;
    }
    return AddressKind::unusable;
}

struct Transfer {
    // Only one sink is used: the string when body is non-null, otherwise fileDescriptor.
    std::string* body = nullptr;
    int fileDescriptor = -1;
    std::uint64_t received = 0;
    std::uint64_t maximumBytes = 0;
    bool tooLarge = false;
    bool writeFailed = false;
    int writeErrno = 0;
};

std::size_t receive(char* data, std::size_t size, std::size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    const std::size_t bytes = size * count;
    // received also counts the bytes of the call that crosses the cap.
    transfer.received += bytes;
    if (transfer.maximumBytes != 0 && transfer.received > transfer.maximumBytes) {
        transfer.tooLarge = true;
        // Returning less than the bytes offered makes curl abort the transfer; the flag lets
        // perform tell a size cap from other failures.
        return 0;
    }
    if (transfer.body) {
        transfer.body->append(data, bytes);
        return bytes;
    }
    std::size_t written = 0;
    // Repeats until every byte is written, handling short writes and retrying on EINTR.
    while (written < bytes) {
        ssize_t n = ::write(transfer.fileDescriptor, data + written, bytes - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            transfer.writeFailed = true;
            transfer.writeErrno = errno;
            return 0;
        }
        written += static_cast<std::size_t>(n);
    }
    return bytes;
}

HttpResponse perform(const HttpRequest& request, Transfer& transfer) {
    HttpResponse response;
    const AddressKind kind = classifyAddress(request.url);
    if (kind == AddressKind::unusable) {
        response.errorDescription = "Unsupported or malformed URL.";
        return response;
    }
    initializeCurlOnce();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        response.errorDescription = "Could not start a network transfer.";
        return response;
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL* handle = curl.get();
    // Redirects get the same protocol set, so an https fetch cannot be redirected to plain http.
    const char* protocols = kind == AddressKind::loopbackPlain ? "http,https" : "https";
    // The stall time is rounded up to whole seconds with a minimum of 1: 0.3 gives 1 and 2.5 gives
    // 3. The connect timeout uses milliseconds, so 2.5 gives 2500 ms.
    const long stallSeconds = std::max(1L, static_cast<long>(std::ceil(request.stallTimeoutSeconds)));

    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // Stops curl from using signals for timeouts, which multithreaded programs need.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.stallTimeoutSeconds * 1000));
    // Together with LOW_SPEED_TIME, this aborts a transfer that averages under 1 byte per second
    // over stallSeconds.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, stallSeconds);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &receive);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    if (request.maximumBodyBytes != 0) {
        // This refuses early when the server announces a larger size; receive's counter covers
        // replies that announce none.
        curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maximumBodyBytes));
    }
    struct curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers) {
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
    }
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);

    const CURLcode result = curl_easy_perform(handle);
    // The header list must outlive curl_easy_perform, so it is freed only afterwards.
    curl_slist_free_all(headers);

    // Checked first because a cap hit in receive also makes result a write error.
    if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        response.errorDescription = "The response is larger than the allowed size.";
        return response;
    }
    if (transfer.writeFailed) {
        response.errorDescription = std::strerror(transfer.writeErrno);
        return response;
    }
    if (result != CURLE_OK) {
        response.errorDescription = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(result);
        return response;
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // Any HTTP status counts as transport success: a 404 reply sets statusCode 404, and isSuccess
    // decides.
    response.transportSucceeded = true;
    response.statusCode = status;
    return response;
}

}  // namespace

bool isAcceptableDownloadURL(const std::string& url) { return classifyAddress(url) != AddressKind::unusable; }

HttpResponse CurlHttpClient::get(const HttpRequest& request) {
    std::string body;
    Transfer transfer;
    transfer.body = &body;
    transfer.maximumBytes = request.maximumBodyBytes;
    HttpResponse response = perform(request, transfer);
    // On failure the partial body is discarded and body stays empty.
    if (response.transportSucceeded) response.body = std::move(body);
    return response;
}

HttpResponse CurlHttpClient::download(const HttpRequest& request, const std::filesystem::path& file) {
    Transfer transfer;
    transfer.maximumBytes = request.maximumBodyBytes;
    // O_EXCL and O_NOFOLLOW make the open fail if the path already exists, even as a link, so
    // nothing existing is overwritten. O_CLOEXEC keeps the descriptor out of spawned processes.
    transfer.fileDescriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (transfer.fileDescriptor < 0) {
        HttpResponse response;
        response.errorDescription = std::strerror(errno);
        return response;
    }
    HttpResponse response = perform(request, transfer);
    // A failed close turns a successful transfer into an error. The file is not removed on any
    // path here.
    if (::close(transfer.fileDescriptor) != 0 && response.transportSucceeded) {
        response.transportSucceeded = false;
        response.errorDescription = std::strerror(errno);
    }
    return response;
}

}  // namespace vanto
