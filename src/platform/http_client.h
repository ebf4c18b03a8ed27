#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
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

// Why no HTTP answer arrived.
enum class HttpFailure {
    unreachable,  // no connection: refused, no route, name not found
    tls,          // the handshake failed or the peer was not trusted
    timeout,      // the exchange ran past the request's timeout
    tooLarge,     // the body went past the client's limit
    aborted,      // the client was told to give up
    other,        // a request it would not send, a dropped connection, anything else
};

// A lower-case phrase for diagnostics lines, such as "tiempo agotado".
std::string_view describe(HttpFailure failure);

// A diagnostics text for the outcome of one exchange: "HTTP 401", or "HTTP 0 (tiempo agotado)"
// when nothing came back.
std::string exchangeStatusText(long status, std::optional<HttpFailure> failure);

struct HttpOutcome {
    std::optional<HttpResponse> response;
    HttpFailure failure = HttpFailure::other;  // meaningful only without a response
};

// An answer, or nothing when no HTTP answer arrived, and then why.
class HttpClient {
  public:
    virtual ~HttpClient() = default;
    // `failure`, when given, is set to the reason when nothing came back, and left alone otherwise.
    std::optional<HttpResponse> send(const HttpRequest& request, HttpFailure* failure = nullptr);

  private:
    virtual HttpOutcome transfer(const HttpRequest& request) = 0;
};

// libcurl with peer and host verification always on, no redirects, https only.
class CurlHttpClient final : public HttpClient {
  public:
    struct Options {
        std::optional<std::filesystem::path> caBundle;  // PEM file; system store when absent
        std::string userAgent;                          // sent when a request sets none
    };
    static constexpr std::size_t kMaxBodyBytes = std::size_t{8} * 1024 * 1024;

    explicit CurlHttpClient(Options options);

    // Ends every request in flight at once with nothing, and every later one before it starts.
    // Callable from any thread.
    void abortAll();

    // Once per process, before any thread sends.
    static void globalInit();

  private:
    HttpOutcome transfer(const HttpRequest& request) override;
    HttpOutcome exchange(const HttpRequest& request);
    // Runs one prepared easy handle to its end: nothing when it succeeded, else why it failed.
    std::optional<HttpFailure> perform(void* easy);

    Options options_;
    TrustStore trust_;
    std::atomic<bool> aborted_{false};
    // The transfers in flight, so an abort can wake them from their wait.
    std::mutex transfersMutex_;
    std::vector<void*> transfers_;  // CURLM*
};

}  // namespace tarvenix
