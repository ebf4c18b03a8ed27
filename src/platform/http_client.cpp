#include "platform/http_client.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <string_view>

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/ssl.h>

#include "model/number_text.h"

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

// Hands every handshake the process's one store instead of the file libcurl would parse anew.
CURLcode useSharedTrust(CURL*, void* sslContext, void* user) {
    X509_STORE* store = static_cast<TrustStore*>(user)->acquire();
    if (store == nullptr) return CURLE_SSL_CACERT_BADFILE;
    SSL_CTX_set_cert_store(static_cast<SSL_CTX*>(sslContext), store);
    return CURLE_OK;
}

int stopWhenAborted(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// A request it would not send, or one it could not prepare.
HttpOutcome notSent() { return HttpOutcome{std::nullopt, HttpFailure::other}; }

HttpFailure failureOf(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            return HttpFailure::unreachable;
        case CURLE_OPERATION_TIMEDOUT:
            return HttpFailure::timeout;
        case CURLE_FILESIZE_EXCEEDED:
            return HttpFailure::tooLarge;
        case CURLE_ABORTED_BY_CALLBACK:
            return HttpFailure::aborted;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_PEER_FAILED_VERIFICATION:
            return HttpFailure::tls;
        default:
            return HttpFailure::other;
    }
}

}  // namespace

std::string_view describe(HttpFailure failure) {
    switch (failure) {
        case HttpFailure::unreachable:
            return "sin conexión con el servidor";
        case HttpFailure::tls:
            return "fallo de TLS";
        case HttpFailure::timeout:
            return "tiempo agotado";
        case HttpFailure::tooLarge:
            return "respuesta demasiado grande";
        case HttpFailure::aborted:
            return "cancelada";
        case HttpFailure::other:
            break;
    }
    return "sin respuesta";
}

std::string exchangeStatusText(long status, std::optional<HttpFailure> failure) {
    std::string text = "HTTP " + NumberText::decimal(status);
    if (failure) text += " (" + std::string(describe(*failure)) + ")";
    return text;
}

std::optional<HttpResponse> HttpClient::send(const HttpRequest& request, HttpFailure* failure) {
    HttpOutcome outcome = transfer(request);
    if (!outcome.response && failure != nullptr) *failure = outcome.failure;
    return std::move(outcome.response);
}

CurlHttpClient::CurlHttpClient(Options options)
    : options_(std::move(options)), trust_(options_.caBundle) {
    globalInit();
}

void CurlHttpClient::abortAll() {
    aborted_.store(true);
    std::lock_guard lock(transfersMutex_);
    for (void* multi : transfers_) curl_multi_wakeup(static_cast<CURLM*>(multi));
}

std::optional<HttpFailure> CurlHttpClient::perform(void* easy) {
    // A multi handle of its own, unlike curl_easy_perform, can be woken from its wait by an
    // abort instead of noticing it up to a second later.
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK) {
        return HttpFailure::other;
    }
    {
        std::lock_guard lock(transfersMutex_);
        transfers_.push_back(multi.get());
    }
    std::optional<HttpFailure> failure = HttpFailure::other;
    for (;;) {
        if (aborted_.load()) break;
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) break;
        if (running == 0) {
            int queued = 0;
            CURLMsg* message = curl_multi_info_read(multi.get(), &queued);
            if (message != nullptr && message->msg == CURLMSG_DONE) {
                failure = message->data.result == CURLE_OK
                              ? std::nullopt
                              : std::optional(failureOf(message->data.result));
            }
            break;
        }
        if (curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr) != CURLM_OK) break;
    }
    {
        std::lock_guard lock(transfersMutex_);
        std::erase(transfers_, multi.get());
    }
    curl_multi_remove_handle(multi.get(), easy);
    if (aborted_.load()) return HttpFailure::aborted;
    return failure;
}

void CurlHttpClient::globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpOutcome CurlHttpClient::exchange(const HttpRequest& request) {
    if (aborted_.load()) return HttpOutcome{std::nullopt, HttpFailure::aborted};
    if (!isHttpsUrl(request.url) || !isToken(request.method) || request.timeout.count() <= 0) {
        return notSent();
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
        if (!isToken(name) || !isHeaderSafe(value)) return notSent();
        // "Name:" would remove the header; "Name;" sends it with an empty value.
        std::string line = name;
        if (value.empty()) {
            line += ';';
        } else {
            line += ": ";
            line += value;
        }
        if (!addHeader(line)) return notSent();
    }
    if (!hasHeader(request, "Expect") && !addHeader("Expect:")) return notSent();

    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) return notSent();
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
              curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, stopWhenAborted) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_XFERINFODATA, &aborted_) == CURLE_OK &&
              // The trust store alone decides: no file or folder of libcurl's own is read.
              curl_easy_setopt(h, CURLOPT_CAINFO, nullptr) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_CAPATH, nullptr) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, useSharedTrust) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &trust_) == CURLE_OK;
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
    if (!ok) return notSent();

    std::optional<HttpFailure> failure = perform(h);
    // The sink stops the transfer with a write error; the limit is the reason, not the write.
    if (sink.tooLarge && failure != HttpFailure::aborted) failure = HttpFailure::tooLarge;
    if (failure) return HttpOutcome{std::nullopt, *failure};

    long status = 0;
    if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status == 0) {
        return notSent();
    }
    return HttpOutcome{HttpResponse{status, std::move(sink.bytes)}, HttpFailure::other};
}

HttpOutcome CurlHttpClient::transfer(const HttpRequest& request) {
    HttpOutcome outcome = exchange(request);
    // libcrypto keeps state per thread and frees it when the thread ends; a worker that ends
    // while the process exits would free it after libcrypto was torn down. Freed here instead.
    OPENSSL_thread_stop();
    return outcome;
}

}  // namespace tarvenix
