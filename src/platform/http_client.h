#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvenix {

struct HttpRequest {
    std::string method = "GET";
    std::string url;  // must be https://
    std::vector<std::pair<std::string, std::string>> headers;  // sent in this order
    std::string body;
    std::chrono::milliseconds timeout{60'000};  // bounds the whole exchange
};

struct HttpResponse {
    long status = 0;
    std::string body;
};

// An answer, or nothing when no HTTP answer arrived (connect, TLS, timeout, dropped, too big).
class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual std::optional<HttpResponse> send(const HttpRequest& request) = 0;
};

// libcurl with peer and host verification always on, no redirects, https only.
class CurlHttpClient final : public HttpClient {
public:
    struct Options {
        std::optional<std::filesystem::path> caBundle;  // PEM file; system store when absent
        std::string userAgent;                          // sent when a request sets none
    };
    static constexpr std::size_t kMaxBodyBytes = 8u * 1024u * 1024u;

    explicit CurlHttpClient(Options options);
    std::optional<HttpResponse> send(const HttpRequest& request) override;

    // Once per process, before any thread sends.
    static void globalInit();

private:
    std::optional<HttpResponse> exchange(const HttpRequest& request);

    Options options_;
};

}  // namespace tarvenix
