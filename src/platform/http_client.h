#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/trust_store.h"

namespace tarvenix {

struct HttpRequest {
    std::string method = "GET";
    std::string url;                                           // must be https://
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
    // True once the client was told to give up every request, as when the program quits: a
    // caller that sees it stops instead of trying another way.
    virtual bool isAborted() const { return false; }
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
    bool isAborted() const override { return aborted_.load(); }

    // Ends every request in flight at once with nothing, and every later one before it starts.
    // Callable from any thread.
    void abortAll();

    // Once per process, before any thread sends.
    static void globalInit();

  private:
    std::optional<HttpResponse> exchange(const HttpRequest& request);
    // Runs one prepared easy handle to its end; false when it failed or was aborted.
    bool perform(void* easy);

    Options options_;
    TrustStore trust_;
    std::atomic<bool> aborted_{false};
    // The transfers in flight, so an abort can wake them from their wait.
    std::mutex transfersMutex_;
    std::vector<void*> transfers_;  // CURLM*
};

}  // namespace tarvenix
