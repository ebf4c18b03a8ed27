// The floor of a refresh: the two usage requests as plain libcurl makes them, each on a thread of
// its own with a new handle, as the program does, trusting the one authority given; and, when
// asked, the keyring look-ups a refresh makes, through libsecret's simple calls on the session
// bus. Prints the processor time of each round in milliseconds, one per line; the first one also
// builds what the process keeps.
//
//   bench_curl COUNT HOST:PORT CA LOOKUPS

#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

#include <curl/curl.h>
#include <libsecret/secret.h>

namespace {

double cpuMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

size_t keep(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

bool get(const std::string& url, const std::string& ca) {
    CURL* easy = curl_easy_init();
    if (!easy) return false;
    std::string body;
    curl_slist* headers = curl_slist_append(nullptr, "Authorization: Bearer bench");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, keep);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    long status = 0;
    const bool ok = curl_easy_perform(easy) == CURLE_OK &&
                    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
                    status == 200;
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    return ok;
}

const SecretSchema& schema() {
    static const SecretSchema generic = [] {
        SecretSchema s{};
        s.name = "org.freedesktop.Secret.Generic";
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return generic;
}

void lookUp(int count) {
    for (int i = 0; i < count; ++i) {
        gchar* found = secret_password_lookup_sync(&schema(), nullptr, nullptr, "service",
                                                   "bench-nothing-here", nullptr);
        secret_password_free(found);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    const int count = std::stoi(argv[1]);
    const std::string host = argv[2];
    const std::string ca = argv[3];
    const int lookups = std::stoi(argv[4]);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    for (int i = 0; i < count; ++i) {
        const double before = cpuMilliseconds();
        bool claude = false;
        bool codex = false;
        {
            std::jthread a([&] {
                lookUp(lookups - lookups / 2);
                claude = get("https://" + host + "/api/oauth/usage", ca);
            });
            std::jthread b([&] {
                lookUp(lookups / 2);
                codex = get("https://" + host + "/backend-api/wham/usage", ca);
            });
        }
        if (!claude || !codex) {
            std::fputs("bench_curl: a request failed\n", stderr);
            return 1;
        }
        std::printf("%.3f\n", cpuMilliseconds() - before);
    }
    curl_global_cleanup();
    return 0;
}
