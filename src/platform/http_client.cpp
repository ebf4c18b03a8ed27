#include "platform/http_client.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <string_view>

#include <curl/curl.h>
#include <openssl/crypto.h>

namespace tarvenix {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

bool isHttpsUrl(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    return url.size() > scheme.size() && equalsIgnoringCase(url.substr(0, scheme.size()), scheme);
}

// A method is an HTTP token; anything else would rewrite the request line.
bool isToken(std::string_view text) {
    constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
    return !text.empty() && std::all_of(text.begin(), text.end(), [&](unsigned char c) {
        return std::isalnum(c) || extra.find(static_cast<char>(c)) != std::string_view::npos;
    });
}

// Header values may carry tokens read from files; a line break in one would add headers of its own.
bool isHeaderSafe(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool hasHeader(const HttpRequest& request, std::string_view name) {
    return std::any_of(request.headers.begin(), request.headers.end(),
                       [&](const auto& header) { return equalsIgnoringCase(header.first, name); });
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct BodySink {
    std::string bytes;
    bool tooLarge = false;
};

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    const std::size_t length = size * count;
    // Without an announced length, nothing else stops an endless body.
    if (length > CurlHttpClient::kMaxBodyBytes - sink->bytes.size()) {
        sink->tooLarge = true;
        return 0;
    }
    sink->bytes.append(data, length);
    return length;
}

}  // namespace

CurlHttpClient::CurlHttpClient(Options options) : options_(std::move(options)) { globalInit(); }

void CurlHttpClient::globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::optional<HttpResponse> CurlHttpClient::exchange(const HttpRequest& request) {
    if (!isHttpsUrl(request.url) || !isToken(request.method) || request.timeout.count() <= 0) {
        return std::nullopt;
    }

    std::unique_ptr<curl_slist, SlistDeleter> headers;
    auto addHeader = [&headers](const std::string& line) {
        curl_slist* extended = curl_slist_append(headers.get(), line.c_str());
        if (extended == nullptr) return false;
        static_cast<void>(headers.release());
        headers.reset(extended);
        return true;
    };
    for (const auto& [name, value] : request.headers) {
        if (!isToken(name) || !isHeaderSafe(value)) return std::nullopt;
        // "Name:" would remove the header; "Name;" sends it with an empty value.
        if (!addHeader(value.empty() ? name + ";" : name + ": " + value)) return std::nullopt;
    }
    if (!hasHeader(request, "Expect") && !addHeader("Expect:")) return std::nullopt;

    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) return std::nullopt;
    CURL* h = easy.get();
    BodySink sink;
    const long timeoutMs = static_cast<long>(request.timeout.count());

    bool ok = curl_easy_setopt(h, CURLOPT_URL, request.url.c_str()) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeoutMs) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE,
                               static_cast<curl_off_t>(kMaxBodyBytes)) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendBody) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK;

    if (ok && options_.caBundle) {
        // The named file alone is trusted, not the system folder beside it.
        ok = curl_easy_setopt(h, CURLOPT_CAINFO, options_.caBundle->c_str()) == CURLE_OK &&
             curl_easy_setopt(h, CURLOPT_CAPATH, nullptr) == CURLE_OK;
    }
    if (ok && !options_.userAgent.empty() && !hasHeader(request, "User-Agent")) {
        ok = curl_easy_setopt(h, CURLOPT_USERAGENT, options_.userAgent.c_str()) == CURLE_OK;
    }

    if (ok && request.method == "HEAD") {
        ok = curl_easy_setopt(h, CURLOPT_NOBODY, 1L) == CURLE_OK;
    } else if (ok && request.method == "GET" && request.body.empty()) {
        ok = curl_easy_setopt(h, CURLOPT_HTTPGET, 1L) == CURLE_OK;
    } else if (ok) {
        ok = curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                              static_cast<curl_off_t>(request.body.size())) == CURLE_OK &&
             curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data()) == CURLE_OK &&
             (request.method == "POST" ||
              curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str()) == CURLE_OK);
    }
    if (!ok) return std::nullopt;

    if (curl_easy_perform(h) != CURLE_OK || sink.tooLarge) return std::nullopt;

    long status = 0;
    if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status == 0) {
        return std::nullopt;
    }
    return HttpResponse{status, std::move(sink.bytes)};
}

std::optional<HttpResponse> CurlHttpClient::send(const HttpRequest& request) {
    std::optional<HttpResponse> response = exchange(request);
    // libcrypto keeps state per thread and frees it when the thread ends; a worker that ends
    // while the process exits would free it after libcrypto was torn down. Freed here instead.
    OPENSSL_thread_stop();
    return response;
}

}  // namespace tarvenix
