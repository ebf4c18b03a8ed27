#pragma once

#include <string>

#include "credentials/platform.h"
#include "fakes/fixed_clock.h"
#include "fakes/memory_keyring.h"
#include "platform/http_client.h"
#include "platform/json.h"
#include "platform/settings.h"
#include "support/temp_home.h"
#include "support/tls_test_server.h"

namespace tarvenix::testing {

// Everything a Claude fetch meets, real where it can be: HTTPS through libcurl to a loopback TLS
// server, the credentials file in a temporary home, the settings file there naming the server as
// both hosts. Only the keyring is the in-memory one.
struct ClaudeTestEnv {
    static constexpr const char* kCredentialsFile = ".claude/.credentials.json";
    static constexpr const char* kTokenPath = "/v1/oauth/token";
    static constexpr const char* kUsagePath = "/api/oauth/usage";
    static constexpr const char* kToolService = "Claude Code-credentials";
    static constexpr const char* kOwnService = "Tarvenix.claude-oauth";

    TlsTestServer server;
    TempHome home;
    Settings settings{home.settingsPath()};
    CurlHttpClient http{CurlHttpClient::Options{TlsTestServer::caBundle(), "Tarvenix/test"}};
    MemoryKeyring keyring;
    FixedClock clock{1'800'000'000.25};
    Platform platform{.http = http,
                      .keyring = keyring,
                      .home = home.path(),
                      .settings = settings,
                      .clock = clock};

    ClaudeTestEnv();

    double nowMillis() const { return clock.now() * 1000.0; }

    // The recorded credentials document with these tokens and expiry.
    static Json::OrderedJson session(const std::string& accessToken,
                                     const std::string& refreshToken, double expiresAtMillis);
    static std::string compact(const Json::OrderedJson& document);

    void putToolItem(const std::string& bytes, const std::string& account = "alice");
    void putOwnItem(const std::string& bytes);
    void writeCredentialsFile(const std::string& bytes);

    // What the stores hold now; empty text for a missing one.
    std::string toolItem();
    std::string ownItem();
    std::string credentialsFile() const;

    // A token endpoint answer granting these tokens for an hour.
    static ScriptedResponse grant(const std::string& accessToken, const std::string& refreshToken);
    // A usage answer with one five-hour row at 37 %.
    static ScriptedResponse usageOk();
};

}  // namespace tarvenix::testing
