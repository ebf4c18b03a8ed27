#include "support/tls_test_server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <atomic>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <set>
#include <signal.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

namespace tarvenix::testing {

namespace {

constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
constexpr std::size_t kMaxRequestBodyBytes = 64 * 1024 * 1024;
constexpr std::size_t kChunkBytes = 64 * 1024;

double wallClockSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::string decimal(std::size_t value) {
    std::array<char, 24> digits{};
    auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    return std::string(digits.data(), end);
}

std::string hex(std::size_t value) {
    std::array<char, 24> digits{};
    auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value, 16).ptr;
    return std::string(digits.data(), end);
}

const char* reasonPhrase(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 304:
            return "Not Modified";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

std::string pathOf(const std::string& target) { return target.substr(0, target.find('?')); }

// A peer that closes early must end one connection, not the whole test process.
void blockSigpipeOnThisThread() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace

std::optional<std::string> ReceivedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringCase(key, name)) return value;
    }
    return std::nullopt;
}

ScriptedResponse ScriptedResponse::json(int status, std::string body) {
    ScriptedResponse response;
    response.status = status;
    response.body = std::move(body);
    response.headers = {{"Content-Type", "application/json"}};
    return response;
}

struct TlsTestServer::Impl {
    struct Route {
        std::vector<ScriptedResponse> responses;
        std::size_t next = 0;
        std::function<ScriptedResponse(const ReceivedRequest&)> handler;
    };

    SSL_CTX* context = nullptr;
    int listenFd = -1;
    std::array<int, 2> wakePipe{-1, -1};
    std::uint16_t port = 0;
    std::thread acceptThread;

    mutable std::mutex mutex;
    std::condition_variable stopped;
    bool stopping = false;
    std::set<int> openSockets;
    std::vector<std::thread> connections;
    std::map<std::string, Route> routes;
    std::vector<ReceivedRequest> received;
    std::atomic<int> handshakes{0};
    std::atomic<int> accepted{0};

    bool start(const Options& options);
    void stop();
    void acceptLoop();
    void serve(int fd);
    void converse(SSL* ssl);
    ScriptedResponse answerFor(const ReceivedRequest& request);
    void record(std::size_t index, double answeredAt);
    // Waits until the server stops or the time passes; true when it is stopping.
    bool waitOrStop(std::chrono::milliseconds duration);
};

namespace {

bool writeAll(SSL* ssl, std::string_view bytes) {
    while (!bytes.empty()) {
        int chunk = static_cast<int>(std::min<std::size_t>(bytes.size(), kChunkBytes));
        int written = SSL_write(ssl, bytes.data(), chunk);
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Reads more bytes into the buffer; false on end of stream or error.
bool readMore(SSL* ssl, std::string& buffer) {
    std::array<char, 16 * 1024> chunk{};
    int got = SSL_read(ssl, chunk.data(), static_cast<int>(chunk.size()));
    if (got <= 0) return false;
    buffer.append(chunk.data(), static_cast<std::size_t>(got));
    return true;
}

// Parses the request line and headers of `head` (without the final blank line).
bool parseHead(std::string_view head, ReceivedRequest& request) {
    auto lineEnd = head.find("\r\n");
    std::string_view requestLine = head.substr(0, lineEnd);
    auto firstSpace = requestLine.find(' ');
    auto secondSpace =
        requestLine.find(' ', firstSpace == std::string_view::npos ? 0 : firstSpace + 1);
    if (firstSpace == std::string_view::npos || secondSpace == std::string_view::npos) return false;
    request.method = std::string(requestLine.substr(0, firstSpace));
    request.target = std::string(requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1));
    if (request.method.empty() || request.target.empty()) return false;

    std::string_view rest =
        lineEnd == std::string_view::npos ? std::string_view{} : head.substr(lineEnd + 2);
    while (!rest.empty()) {
        auto end = rest.find("\r\n");
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 2);
        auto colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) return false;
        request.headers.emplace_back(std::string(line.substr(0, colon)),
                                     std::string(trim(line.substr(colon + 1))));
    }
    return true;
}

std::optional<std::size_t> contentLength(const ReceivedRequest& request) {
    auto value = request.header("Content-Length");
    if (!value) return std::size_t{0};
    std::size_t length = 0;
    auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), length);
    if (error != std::errc{} || end != value->data() + value->size()) return std::nullopt;
    return length;
}

std::string statusLineAndHeaders(const ScriptedResponse& response, std::string_view framing) {
    std::string text = "HTTP/1.1 " + decimal(static_cast<std::size_t>(response.status)) + " " +
                       reasonPhrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers) text += name + ": " + value + "\r\n";
    text += framing;
    text += "Connection: close\r\n\r\n";
    return text;
}

}  // namespace

bool TlsTestServer::Impl::start(const Options& options) {
    const std::filesystem::path dir = TARVENIX_TEST_PKI_DIR;
    const auto certificate = dir / (options.untrustedCertificate ? "untrusted.pem" : "server.pem");
    const auto key = dir / (options.untrustedCertificate ? "untrusted.key" : "server.key");

    context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr ||
        SSL_CTX_use_certificate_chain_file(context, certificate.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, key.c_str(), SSL_FILETYPE_PEM) != 1) {
        ERR_clear_error();
        ADD_FAILURE() << "test server cannot load " << certificate;
        return false;
    }

    if (pipe(wakePipe.data()) != 0) return false;
    listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (bind(listenFd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listenFd, 64) != 0 ||
        getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ADD_FAILURE() << "test server cannot listen on 127.0.0.1";
        return false;
    }
    port = ntohs(address.sin_port);
    acceptThread = std::thread([this] { acceptLoop(); });
    return true;
}

void TlsTestServer::Impl::acceptLoop() {
    blockSigpipeOnThisThread();
    for (;;) {
        std::array<pollfd, 2> fds{{{listenFd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}}};
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++accepted;
        std::lock_guard lock(mutex);
        if (stopping) {
            close(fd);
            return;
        }
        openSockets.insert(fd);
        connections.emplace_back([this, fd] { serve(fd); });
    }
}

void TlsTestServer::Impl::serve(int fd) {
    blockSigpipeOnThisThread();
    if (SSL* ssl = SSL_new(context)) {
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) == 1) {
            ++handshakes;
            converse(ssl);
        }
        SSL_free(ssl);
    }
    ERR_clear_error();
    {
        // Leave the set before closing, so stop() never shuts down a reused descriptor.
        std::lock_guard lock(mutex);
        openSockets.erase(fd);
    }
    close(fd);
}

void TlsTestServer::Impl::converse(SSL* ssl) {
    std::string buffer;
    std::size_t headEnd;
    while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
        if (buffer.size() > kMaxHeaderBytes || !readMore(ssl, buffer)) return;
    }
    ReceivedRequest request;
    if (!parseHead(std::string_view(buffer).substr(0, headEnd), request)) return;
    auto length = contentLength(request);
    if (!length || *length > kMaxRequestBodyBytes) return;

    if (auto expect = request.header("Expect");
        expect && equalsIgnoringCase(*expect, "100-continue")) {
        if (!writeAll(ssl, "HTTP/1.1 100 Continue\r\n\r\n")) return;
    }
    buffer.erase(0, headEnd + 4);
    while (buffer.size() < *length) {
        if (!readMore(ssl, buffer)) return;
    }
    request.body = buffer.substr(0, *length);
    request.startedAt = wallClockSeconds();

    std::size_t index;
    {
        std::lock_guard lock(mutex);
        index = received.size();
        received.push_back(request);
    }

    ScriptedResponse response = answerFor(request);
    if (waitOrStop(response.delay)) return;
    // Logged before the first byte leaves: once a client has the answer, the log shows it.
    if (response.kind != ScriptedResponse::Kind::neverAnswer) record(index, wallClockSeconds());

    switch (response.kind) {
        case ScriptedResponse::Kind::neverAnswer:
            waitOrStop(std::chrono::milliseconds::max());
            return;
        case ScriptedResponse::Kind::dropMidAnswer: {
            std::string body = response.body.empty() ? std::string(64, 'x') : response.body;
            std::string head =
                statusLineAndHeaders(response, "Content-Length: " + decimal(body.size()) + "\r\n");
            writeAll(ssl, head + body.substr(0, body.size() / 2));
            // No close_notify: the peer sees the connection end in the middle of the body.
            return;
        }
        case ScriptedResponse::Kind::normal:
            break;
    }

    const bool sendsBody = request.method != "HEAD";
    bool ok;
    if (response.announceLength) {
        std::string head = statusLineAndHeaders(
            response, "Content-Length: " + decimal(response.body.size()) + "\r\n");
        ok = writeAll(ssl, head) && (!sendsBody || writeAll(ssl, response.body));
    } else {
        ok = writeAll(ssl, statusLineAndHeaders(response, "Transfer-Encoding: chunked\r\n"));
        std::string_view rest = response.body;
        while (ok && sendsBody && !rest.empty()) {
            std::string_view piece = rest.substr(0, kChunkBytes);
            rest.remove_prefix(piece.size());
            ok = writeAll(ssl, hex(piece.size()) + "\r\n") && writeAll(ssl, piece) &&
                 writeAll(ssl, "\r\n");
        }
        ok = ok && (!sendsBody || writeAll(ssl, "0\r\n\r\n"));
    }
    if (ok) SSL_shutdown(ssl);
}

ScriptedResponse TlsTestServer::Impl::answerFor(const ReceivedRequest& request) {
    std::function<ScriptedResponse(const ReceivedRequest&)> handler;
    {
        std::lock_guard lock(mutex);
        auto route = routes.find(request.method + " " + pathOf(request.target));
        if (route != routes.end()) {
            Route& r = route->second;
            if (r.handler) {
                handler = r.handler;
            } else if (!r.responses.empty()) {
                ScriptedResponse response = r.responses[std::min(r.next, r.responses.size() - 1)];
                if (r.next < r.responses.size()) ++r.next;
                return response;
            }
        }
    }
    if (handler) return handler(request);
    ScriptedResponse notFound;
    notFound.status = 404;
    notFound.body = "not found";
    notFound.headers = {{"Content-Type", "text/plain"}};
    return notFound;
}

void TlsTestServer::Impl::record(std::size_t index, double answeredAt) {
    std::lock_guard lock(mutex);
    received[index].answeredAt = answeredAt;
}

bool TlsTestServer::Impl::waitOrStop(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex);
    if (duration == std::chrono::milliseconds::max()) {
        stopped.wait(lock, [this] { return stopping; });
        return true;
    }
    return stopped.wait_for(lock, duration, [this] { return stopping; });
}

void TlsTestServer::Impl::stop() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
        // Wakes every connection blocked in a read or write, whatever its peer is doing.
        for (int fd : openSockets) shutdown(fd, SHUT_RDWR);
    }
    stopped.notify_all();
    if (wakePipe[1] >= 0) {
        char byte = 0;
        [[maybe_unused]] auto ignored = write(wakePipe[1], &byte, 1);
    }
    if (acceptThread.joinable()) acceptThread.join();
    // The accept thread is gone, so the list no longer grows.
    for (auto& connection : connections) connection.join();
    if (listenFd >= 0) close(listenFd);
    for (int fd : wakePipe) {
        if (fd >= 0) close(fd);
    }
    if (context != nullptr) SSL_CTX_free(context);
}

TlsTestServer::TlsTestServer() : TlsTestServer(Options{}) {}

TlsTestServer::TlsTestServer(Options options) : impl_(std::make_unique<Impl>()) {
    impl_->start(options);
}

TlsTestServer::~TlsTestServer() { impl_->stop(); }

std::string TlsTestServer::host() const { return "127.0.0.1:" + decimal(impl_->port); }

std::uint16_t TlsTestServer::port() const { return impl_->port; }

void TlsTestServer::script(const std::string& method, const std::string& path,
                           std::vector<ScriptedResponse> responses) {
    std::lock_guard lock(impl_->mutex);
    impl_->routes[method + " " + path] = Impl::Route{std::move(responses), 0, {}};
}

void TlsTestServer::handle(const std::string& method, const std::string& path,
                           std::function<ScriptedResponse(const ReceivedRequest&)> handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->routes[method + " " + path] = Impl::Route{{}, 0, std::move(handler)};
}

std::vector<ReceivedRequest> TlsTestServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->received;
}

std::vector<ReceivedRequest> TlsTestServer::requestsTo(const std::string& path) const {
    std::lock_guard lock(impl_->mutex);
    std::vector<ReceivedRequest> matching;
    for (const auto& request : impl_->received) {
        if (pathOf(request.target) == path) matching.push_back(request);
    }
    return matching;
}

int TlsTestServer::handshakes() const { return impl_->handshakes.load(); }

int TlsTestServer::connections() const { return impl_->accepted.load(); }

std::filesystem::path TlsTestServer::caBundle() {
    return std::filesystem::path(TARVENIX_TEST_PKI_DIR) / "ca.pem";
}

}  // namespace tarvenix::testing
