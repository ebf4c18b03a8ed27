#include "claude_test_env.h"

#include <filesystem>

namespace tarvenix::testing {

ClaudeTestEnv::ClaudeTestEnv() {
    settings.write("claudeTokenHost", server.host());
    settings.write("claudeUsageHost", server.host());
}

Json::OrderedJson ClaudeTestEnv::session(const std::string& accessToken,
                                         const std::string& refreshToken, double expiresAtMillis) {
    Json::OrderedJson document = *Json::parseOrderedObject(fixture("claude-credentials.json"));
    Json::OrderedJson& oauth = document["claudeAiOauth"];
    oauth["accessToken"] = accessToken;
    oauth["refreshToken"] = refreshToken;
    oauth["expiresAt"] = expiresAtMillis;
    return document;
}

std::string ClaudeTestEnv::compact(const Json::OrderedJson& document) {
    return Json::dumpCompact(document);
}

void ClaudeTestEnv::putToolItem(const std::string& bytes, const std::string& account) {
    keyring.add(serviceItem(kToolService, account), bytes);
}

void ClaudeTestEnv::putOwnItem(const std::string& bytes) {
    keyring.add(serviceItem(kOwnService, "oauth"), bytes);
}

void ClaudeTestEnv::writeCredentialsFile(const std::string& bytes) {
    home.write(kCredentialsFile, bytes);
}

std::string ClaudeTestEnv::toolItem() {
    auto item = keyring.find(serviceItem(kToolService));
    return item ? item->data : std::string();
}

std::string ClaudeTestEnv::ownItem() {
    auto item = keyring.find(serviceItem(kOwnService));
    return item ? item->data : std::string();
}

std::string ClaudeTestEnv::credentialsFile() const {
    return std::filesystem::exists(home.path() / kCredentialsFile) ? home.read(kCredentialsFile)
                                                                   : std::string();
}

ScriptedResponse ClaudeTestEnv::grant(const std::string& accessToken,
                                      const std::string& refreshToken) {
    Json::OrderedJson answer = {{"token_type", "Bearer"},
                                {"access_token", accessToken},
                                {"expires_in", 3600},
                                {"refresh_token", refreshToken},
                                {"scope", "user:inference user:profile"}};
    return ScriptedResponse::json(200, Json::dumpCompact(answer));
}

ScriptedResponse ClaudeTestEnv::usageOk() {
    return ScriptedResponse::json(200, R"({"five_hour":{"utilization":37.0,"resets_at":null}})");
}

}  // namespace tarvenix::testing
