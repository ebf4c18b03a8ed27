#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include "claude/claude_provider.h"
#include "claude_test_env.h"
#include "platform/secret_service_keyring.h"
#include "support/private_secret_service.h"

namespace tarvenix {
namespace {

using testing::ClaudeTestEnv;

std::string accessTokenIn(const std::string& bytes) {
    auto document = Json::parseOrderedObject(bytes);
    if (!document) return {};
    return Json::stringMember((*document)["claudeAiOauth"], "accessToken").value_or("");
}

// Counts the calls that reach the keyring behind it.
class CountingKeyring final : public Keyring {
  public:
    explicit CountingKeyring(Keyring& inner) : inner_(inner) {}
    KeyringLookup lookup(const KeyringAttributes& attributes) override {
        ++calls;
        return inner_.lookup(attributes);
    }
    bool contains(const KeyringAttributes& attributes) override {
        ++calls;
        return inner_.contains(attributes);
    }
    bool update(const KeyringAttributes& attributes, const std::string& data) override {
        ++calls;
        return inner_.update(attributes, data);
    }
    bool add(const KeyringAttributes& attributes, const std::string& data) override {
        ++calls;
        return inner_.add(attributes, data);
    }
    bool remove(const KeyringAttributes& attributes) override {
        ++calls;
        return inner_.remove(attributes);
    }
    std::atomic<int> calls{0};

  private:
    Keyring& inner_;
};

// A keyring daemon that has stopped answering costs a fetch one wait: after it, the keyring is
// absent for the rest of the fetch, with or without a renewal to write back. The renewed session
// is in the tool's file, so missing our own copy of it is not worth a warning.
TEST(ClaudeKeyringBudget, AStoppedDaemonIsAskedOncePerFetch) {
    for (const bool renewal : {false, true}) {
        SCOPED_TRACE(renewal ? "with a renewal" : "with a fresh token");
        ClaudeTestEnv env;
        testing::PrivateSecretService service(env.home);
        ASSERT_TRUE(service.ready()) << "gnome-keyring-daemon did not come up";
        service.stop();
        SecretServiceKeyring real(SecretServiceKeyring::Options{service.address(), false});
        CountingKeyring counting(real);
        Platform platform{.http = env.http,
                          .keyring = counting,
                          .home = env.home.path(),
                          .settings = env.settings,
                          .clock = env.clock};
        const double expiry = renewal ? 1000 : env.nowMillis() + 3'600'000;
        env.writeCredentialsFile(
            ClaudeTestEnv::compact(ClaudeTestEnv::session("a-access", "a-refresh", expiry)));
        env.server.script("POST", ClaudeTestEnv::kTokenPath, {ClaudeTestEnv::grant("n", "m")});
        env.server.script("GET", ClaudeTestEnv::kUsagePath, {ClaudeTestEnv::usageOk()});

        const ServiceUsage usage = ClaudeProvider::fetch(platform);

        EXPECT_FALSE(usage.error) << usage.error.value_or("");
        EXPECT_EQ(usage.rows.size(), 1u);
        EXPECT_EQ(counting.calls, 1);
        EXPECT_TRUE(usage.warnings.empty());
        if (renewal) {
            EXPECT_EQ(accessTokenIn(env.credentialsFile()), "n");
        }
    }
}

}  // namespace
}  // namespace tarvenix
