#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvenix::testing {

struct ReceivedRequest {
    std::string method;
    std::string target;                                        // path and query, as sent
    std::vector<std::pair<std::string, std::string>> headers;  // in the order received
    std::string body;
    double startedAt = 0;   // wall clock, seconds since 1970: when the request arrived
    double answeredAt = 0;  // when the answer began to go out (0: never answered)
    // The value of the first header with this name, compared case-insensitively.
    std::optional<std::string> header(std::string_view name) const;
};

struct ScriptedResponse {
    enum class Kind {
        normal,         // status, headers, body
        neverAnswer,    // read the request, then hold the connection open without a byte
        dropMidAnswer,  // send the status line and half the announced body, then close
    };
    Kind kind = Kind::normal;
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // Content-Type and the like
    bool announceLength = true;          // false: chunked transfer, no Content-Length
    std::chrono::milliseconds delay{0};  // wait before answering

    static ScriptedResponse json(int status, std::string body);
};

// An HTTPS server on 127.0.0.1 with a certificate from the test authority, on its own thread.
// It records every request it receives. Unscripted requests get 404.
class TlsTestServer {
  public:
    struct Options {
        bool untrustedCertificate = false;  // self-signed: clients must refuse it
    };
    TlsTestServer();
    explicit TlsTestServer(Options options);
    ~TlsTestServer();
    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;

    // "127.0.0.1:<port>", the form the endpoint host settings take.
    std::string host() const;
    std::uint16_t port() const;

    // Answers for METHOD PATH (query ignored), used in order; the last one repeats.
    void script(const std::string& method, const std::string& path,
                std::vector<ScriptedResponse> responses);
    // Computes the answer from the request.
    void handle(const std::string& method, const std::string& path,
                std::function<ScriptedResponse(const ReceivedRequest&)> handler);

    std::vector<ReceivedRequest> requests() const;
    std::vector<ReceivedRequest> requestsTo(const std::string& path) const;
    // Connections that completed a TLS handshake (an untrusted server should see none).
    int handshakes() const;
    // TCP connections accepted, with or without a handshake (a refused scheme should make none).
    int connections() const;

    // The PEM file of the test authority, for the caBundle setting.
    static std::filesystem::path caBundle();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tarvenix::testing
