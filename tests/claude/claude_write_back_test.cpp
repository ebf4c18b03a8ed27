#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "claude/claude_provider.h"
#include "claude_test_env.h"
#include "credentials/digest.h"
#include "credentials/pending_sessions.h"
#include "support/full_filesystem.h"
#include "support/without_root_override.h"

namespace tarvenix {
namespace {

namespace fs = std::filesystem;
using testing::ClaudeTestEnv;
using testing::ReceivedRequest;
using testing::ScriptedResponse;

constexpr const char* T = ClaudeTestEnv::kTokenPath;
constexpr const char* U = ClaudeTestEnv::kUsagePath;

std::string accessTokenIn(const std::string& bytes) {
    auto document = Json::parseOrderedObject(bytes);
    if (!document) return {};
    return Json::stringMember((*document)["claudeAiOauth"], "accessToken").value_or("");
}

// What one situation sets up, and what every store, the server and the user see afterwards.
struct WriteBackCase {
    std::string name;
    std::function<void(ClaudeTestEnv&)> arrange;
    std::function<void(ClaudeTestEnv&, const ServiceUsage&)> check;
};
std::ostream& operator<<(std::ostream& out, const WriteBackCase& c) { return out << c.name; }

class ClaudeWriteBack : public ::testing::TestWithParam<WriteBackCase> {
  protected:
    ClaudeTestEnv env;
};

TEST_P(ClaudeWriteBack, LeavesEveryStoreAsItShould) {
    GetParam().arrange(env);
    const ServiceUsage usage = ClaudeProvider::fetch(env.platform);
    GetParam().check(env, usage);
}

std::string expired(const std::string& access, const std::string& refresh) {
    return ClaudeTestEnv::compact(ClaudeTestEnv::session(access, refresh, 1000));
}

std::string freshFor(const ClaudeTestEnv& env, const std::string& access,
                     const std::string& refresh) {
    return ClaudeTestEnv::compact(
        ClaudeTestEnv::session(access, refresh, env.nowMillis() + 3'600'000));
}

// A login to another account, written the way the Claude Code tool writes it.
std::string otherAccount(const ClaudeTestEnv& env) {
    auto document = ClaudeTestEnv::session("b-access", "b-refresh", env.nowMillis() + 28'800'000);
    document["claudeAiOauth"]["accountUuid"] = "00000000-0000-4000-8000-00000000000b";
    return ClaudeTestEnv::compact(document);
}

// Documents the JSON reader refuses, each with a member only the file holds.
const char* const kUnreadableFiles[] = {
    "{\"claudeAiOauth\":{\"refreshToken\":\"a-refresh\"},\"mcpOAuth\":{\"note\":\"caf\xe9\"}}",
    R"({"claudeAiOauth":{"refreshToken":"a-refresh"},"mcpOAuth":{"x":1},})",
};
std::string nested65() {
    std::string deep = "1";
    for (int i = 0; i < 65; ++i) deep = "[" + deep + "]";
    return R"({"claudeAiOauth":{"refreshToken":"a-refresh"},"mcpOAuth":)" + deep + "}";
}

void expectRowsWith(const ClaudeTestEnv& env, const ServiceUsage& usage,
                    const std::string& bearer) {
    EXPECT_FALSE(usage.error) << usage.error.value_or("");
    EXPECT_EQ(usage.rows.size(), 1u);
    auto usageRequests = env.server.requestsTo(U);
    ASSERT_FALSE(usageRequests.empty());
    EXPECT_EQ(usageRequests.back().header("Authorization"), "Bearer " + bearer);
}

// The tool's mark for a session it gave up on, as it writes it after a refused refresh.
std::string deadMark() { return testing::fixture("claude-credentials-dead-token.json"); }

// Our own copy of a session renewed from `from`, as a renewal of ours leaves it.
std::string ownCopySucceeding(const ClaudeTestEnv& env, const std::string& access,
                              const std::string& refresh, const std::string& from) {
    auto document = ClaudeTestEnv::session(access, refresh, env.nowMillis() + 3'600'000);
    document["tarvenix"] = {{"succeeds", {sha256Hex(from)}}};
    return ClaudeTestEnv::compact(document);
}

const WriteBackCase kCases[] = {
    {"the_tool_marks_the_session_dead_while_we_renew",
     [](ClaudeTestEnv& env) {
         env.writeCredentialsFile(expired("a-access", "a-refresh"));
         // The tool traded the same token a moment later, was refused, and blanked its file.
         env.server.handle("POST", T, [&env](const ReceivedRequest&) {
             env.writeCredentialsFile(deadMark());
             return ClaudeTestEnv::grant("a-new", "a-next");
         });
         env.server.script("GET", U, {ClaudeTestEnv::usageOk()});
     },
     [](ClaudeTestEnv& env, const ServiceUsage& usage) {
         expectRowsWith(env, usage, "a-new");
         // The live session goes over the dead mark, keeping what else the tool's file holds.
         auto file = Json::parseOrderedObject(env.credentialsFile());
         ASSERT_TRUE(file);
         EXPECT_EQ((*file)["claudeAiOauth"]["refreshToken"], "a-next");
         EXPECT_FALSE(file->contains("tarvenix"));
         EXPECT_TRUE(usage.warnings.empty());
     }},
    {"our_copy_outlived_the_tools_dead_mark",
     [](ClaudeTestEnv& env) {
         env.writeCredentialsFile(deadMark());
         env.putOwnItem(ownCopySucceeding(env, "n-access", "n-refresh", "a-refresh"));
         env.server.script("GET", U, {ClaudeTestEnv::usageOk()});
     },
     [](ClaudeTestEnv& env, const ServiceUsage& usage) {
         expectRowsWith(env, usage, "n-access");
         EXPECT_TRUE(env.server.requestsTo(T).empty());
         EXPECT_EQ(accessTokenIn(env.credentialsFile()), "n-access");
         EXPECT_EQ(env.credentialsFile().find("tarvenix"), std::string::npos);
     }},
    {"our_copy_repairs_a_file_that_missed_a_renewal",
     [](ClaudeTestEnv& env) {
         // An earlier run renewed a-refresh but could not write the file (a full disk then).
         env.writeCredentialsFile(expired("a-access", "a-refresh"));
         env.putOwnItem(ownCopySucceeding(env, "n-access", "n-refresh", "a-refresh"));
         env.server.script("GET", U, {ClaudeTestEnv::usageOk()});
     },
     [](ClaudeTestEnv& env, const ServiceUsage& usage) {
         expectRowsWith(env, usage, "n-access");
         EXPECT_TRUE(env.server.requestsTo(T).empty()) << "a-refresh is spent";
         EXPECT_EQ(accessTokenIn(env.credentialsFile()), "n-access");
     }},
    {"the_dead_mark_alone_is_an_expired_session",
     [](ClaudeTestEnv& env) { env.writeCredentialsFile(deadMark()); },
     [](ClaudeTestEnv& env, const ServiceUsage& usage) {
         EXPECT_EQ(usage.error,
                   "Sesión de Claude Code expirada. Abre `claude` en una terminal, ejecuta /login "
                   "y luego pulsa ↻ aquí.");
         EXPECT_TRUE(env.server.requests().empty());
         EXPECT_EQ(env.credentialsFile(), deadMark());
     }},
    {"a_logout_removes_our_copy",
     [](ClaudeTestEnv& env) {
         env.putOwnItem(freshFor(env, "a-access", "a-refresh"));
         env.server.script("GET", U, {ClaudeTestEnv::usageOk()});
     },
     [](ClaudeTestEnv& env, const ServiceUsage& usage) {
         EXPECT_EQ(usage.error,
                   "Sin credenciales de Claude Code. Abre `claude` en una terminal e "
                   "inicia sesión (/login).");
         EXPECT_TRUE(env.server.requests().empty());
         EXPECT_EQ(env.ownItem(), "");
     }},
    {"login_in_the_file_during_renewal",
     [](ClaudeTestEnv& env) {
         env.writeCredentialsFile(expired("a-access", "a-refresh"));
         // The answer is on its way while the tool logs in to another account.
         env.server.handle("POST", T, [&env](const ReceivedRequest&) {
             env.writeCredentialsFile(otherAccount(env));
             return ClaudeTestEnv::grant("a-new", "a-next");
         });
         env.server.script("GET", U, {ClaudeTestEnv::usageOk()});
     },
     [](ClaudeTestEnv& env, const ServiceUsage& usage) {
         EXPECT_EQ(env.credentialsFile(), otherAccount(env));
         // The login is the session to show; ours is kept only in our own copy.
         expectRowsWith(env, usage, "b-access");
         EXPECT_EQ(accessTokenIn(env.ownItem()), "a-new");
         EXPECT_TRUE(usage.warnings.empty());
     }},
    {"login_in_the_tool_keyring_during_renewal",
     [](ClaudeTestEnv& env) {
         env.putToolItem(expired("a-access", "a-refresh"), "alice");
         env.server.handle("POST", T, [&env](const ReceivedRequest&) {
             env.keyring.update(serviceItem(ClaudeTestEnv::kToolService, "alice"),
                                otherAccount(env));
             return ClaudeTestEnv::grant("a-new", "a-next");
         });
         env.server.script("GET", U, {ClaudeTestEnv::usageOk()});
     },
     [](ClaudeTestEnv& env, const ServiceUsage& usage) {
         EXPECT_EQ(env.toolItem(), otherAccount(env));
         expectRowsWith(env, usage, "b-access");
         EXPECT_FALSE(fs::exists(env.home.path() / ClaudeTestEnv::kCredentialsFile));
     }},
    {"a_transient_failure_never_falls_back_to_an_older_account",
     [](ClaudeTestEnv& env) {
         // The tool's session B expired a minute ago; our own copy holds an older session A
         // that expires later (a login landed in the file during an earlier renewal of ours).
         env.writeCredentialsFile(ClaudeTestEnv::compact(
             ClaudeTestEnv::session("b-access", "b-refresh", env.nowMillis() - 60'000)));
         env.putOwnItem(ClaudeTestEnv::compact(
             ClaudeTestEnv::session("a-access", "a-refresh", env.nowMillis() + 3'600'000)));
         env.server.script("POST", T, {ScriptedResponse::json(503, "busy")});
         env.server.script("GET", U, {ClaudeTestEnv::usageOk()});
     },
     [](ClaudeTestEnv& env, const ServiceUsage& usage) {
         EXPECT_EQ(usage.error,
                   "No pude renovar la sesión de Claude Code (HTTP 503). Lo intento de nuevo en "
                   "la próxima actualización.");
         EXPECT_TRUE(env.server.requestsTo(U).empty());
         ASSERT_EQ(env.server.requestsTo(T).size(), 1u);
         EXPECT_NE(env.server.requestsTo(T)[0].body.find("b%2Drefresh"), std::string::npos);
         // Our copy follows the tool's session instead of outranking it.
         EXPECT_EQ(accessTokenIn(env.ownItem()), "b-access");
         EXPECT_EQ(accessTokenIn(env.credentialsFile()), "b-access");
     }},
    {"a_sibling_renewed_first_no_token_request",
     [](ClaudeTestEnv& env) {
         env.writeCredentialsFile(freshFor(env, "a-access", "a-refresh"));
         // Our token was refused because a sibling renewed meanwhile and stored its session.
         env.server.handle("GET", U, [&env](const ReceivedRequest& request) {
             if (request.header("Authorization") == "Bearer a-access") {
                 env.writeCredentialsFile(freshFor(env, "s-access", "s-refresh"));
                 return ScriptedResponse::json(401, "{}");
             }
             return ClaudeTestEnv::usageOk();
         });
     },
     [](ClaudeTestEnv& env, const ServiceUsage& usage) {
         expectRowsWith(env, usage, "s-access");
         EXPECT_TRUE(env.server.requestsTo(T).empty());
         EXPECT_EQ(env.credentialsFile(), freshFor(env, "s-access", "s-refresh"));
     }},
    {"a_refused_refresh_finds_the_siblings_session",
     [](ClaudeTestEnv& env) {
         env.writeCredentialsFile(expired("a-access", "a-refresh"));
         // A sibling traded the same refresh token a moment earlier.
         env.server.handle("POST", T, [&env](const ReceivedRequest&) {
             env.writeCredentialsFile(freshFor(env, "s-access", "s-refresh"));
             return ScriptedResponse::json(400, R"({"error":"invalid_grant"})");
         });
         env.server.script("GET", U, {ClaudeTestEnv::usageOk()});
     },
     [](ClaudeTestEnv& env, const ServiceUsage& usage) {
         expectRowsWith(env, usage, "s-access");
         EXPECT_EQ(env.server.requestsTo(T).size(), 1u);
         EXPECT_EQ(env.credentialsFile(), freshFor(env, "s-access", "s-refresh"));
         EXPECT_EQ(env.ownItem(), "");
     }},
};
INSTANTIATE_TEST_SUITE_P(Situations, ClaudeWriteBack, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// When the keyring holds the session, a file the JSON reader refuses keeps every byte (and so
// its members only the file holds), whatever the reason it cannot be read.
TEST(ClaudeWriteBackUnreadable, AFileTheReaderRefusesIsLeftByteForByte) {
    std::vector<std::string> files(std::begin(kUnreadableFiles), std::end(kUnreadableFiles));
    files.push_back(nested65());
    for (const std::string& file : files) {
        SCOPED_TRACE(file.substr(0, 60));
        ClaudeTestEnv env;
        env.putToolItem(expired("a-access", "a-refresh"));
        env.writeCredentialsFile(file);
        env.server.script("POST", T, {ClaudeTestEnv::grant("a-new", "a-next")});
        env.server.script("GET", U, {ClaudeTestEnv::usageOk()});

        const ServiceUsage usage = ClaudeProvider::fetch(env.platform);

        EXPECT_FALSE(usage.error);
        EXPECT_EQ(env.credentialsFile(), file);
        EXPECT_EQ(accessTokenIn(env.toolItem()), "a-new");
    }
}

// The tool's file cannot take the rotated session: the fetch still shows its rows, the user is
// told where, and a long-running process writes it at the next fetch without a new exchange.
TEST(ClaudeWriteBackFailure, TheUserIsToldAndTheNextFetchWritesItAgain) {
    struct Case {
        const char* name;
        testing::FullFilesystem::Exhaust exhaust;
    };
    const Case cases[] = {
        {"full_disk", testing::FullFilesystem::Exhaust::space},
        {"no_free_inodes", testing::FullFilesystem::Exhaust::inodes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClaudeTestEnv env;
        PendingSessions pending;
        env.platform.pending = &pending;
        env.keyring.setRefuseWrites(true);  // the file is the only place the session can go
        auto full = std::make_unique<testing::FullFilesystem>(env.home.path() / ".claude",
                                                              c.exhaust, ".credentials.json",
                                                              expired("a-access", "a-refresh"));
        env.server.script("POST", T, {ClaudeTestEnv::grant("a-new", "a-next")});
        env.server.script("GET", U, {ClaudeTestEnv::usageOk()});

        const ServiceUsage first = ClaudeProvider::fetch(env.platform);

        expectRowsWith(env, first, "a-new");
        const std::string place = (env.home.path() / ClaudeTestEnv::kCredentialsFile).string();
        const std::string reason = full->mounted() ? "no queda espacio en el disco"
                                                   : "el archivo supera el tamaño permitido";
        ASSERT_FALSE(first.warnings.empty());
        EXPECT_EQ(first.warnings.front(),
                  "no pude guardar la sesión renovada en " + place + ": " + reason);
        EXPECT_EQ(accessTokenIn(env.credentialsFile()), "a-access");
        for (const std::string& warning : first.warnings) {
            EXPECT_EQ(warning.find("a-new"), std::string::npos);
            EXPECT_EQ(warning.find("a-next"), std::string::npos);
        }

        full->release();
        env.keyring.setRefuseWrites(false);
        const ServiceUsage second = ClaudeProvider::fetch(env.platform);

        expectRowsWith(env, second, "a-new");
        EXPECT_TRUE(second.warnings.empty());
        EXPECT_EQ(env.server.requestsTo(T).size(), 1u) << "the kept session is used as it is";
        EXPECT_EQ(accessTokenIn(env.credentialsFile()), "a-new");
        EXPECT_FALSE(pending.get("claude"));
    }
}

TEST(ClaudeWriteBackFailure, AReadOnlyFolderIsNamedWithItsReason) {
    ClaudeTestEnv env;
    const std::string file = expired("a-access", "a-refresh");
    env.writeCredentialsFile(file);
    fs::permissions(env.home.path() / ".claude", fs::perms::owner_read | fs::perms::owner_exec);
    env.server.script("POST", T, {ClaudeTestEnv::grant("a-new", "a-next")});
    env.server.script("GET", U, {ClaudeTestEnv::usageOk()});

    ServiceUsage usage;
    {
        testing::WithoutRootOverride readOnlyForRootToo;
        usage = ClaudeProvider::fetch(env.platform);
    }

    expectRowsWith(env, usage, "a-new");
    EXPECT_EQ(usage.warnings, std::vector<std::string>{
                                  "no pude guardar la sesión renovada en " +
                                  (env.home.path() / ClaudeTestEnv::kCredentialsFile).string() +
                                  ": permiso denegado"});
    EXPECT_EQ(env.credentialsFile(), file);
}

// With neither the tool's folder nor a keyring able to keep a renewed session, the refresh token
// is not spent: the user hears why, and the session is there to renew once there is room.
TEST(ClaudeWriteBackFailure, NothingAbleToKeepTheSessionDeclinesTheRenewal) {
    ClaudeTestEnv env;
    env.keyring.setAbsent(true);
    const std::string file = expired("a-access", "a-refresh");
    auto full = std::make_unique<testing::FullFilesystem>(env.home.path() / ".claude",
                                                          testing::FullFilesystem::Exhaust::space,
                                                          ".credentials.json", file);
    if (!full->mounted()) GTEST_SKIP() << "no small file system could be mounted here";
    env.server.script("POST", T, {ClaudeTestEnv::grant("a-new", "a-next")});
    env.server.script("GET", U, {ClaudeTestEnv::usageOk()});

    const ServiceUsage usage = ClaudeProvider::fetch(env.platform);

    EXPECT_EQ(usage.error, "No renuevo la sesión de Claude Code: no puedo guardarla en " +
                               (env.home.path() / ClaudeTestEnv::kCredentialsFile).string() +
                               " (no queda espacio en el disco).");
    EXPECT_TRUE(env.server.requests().empty());
    EXPECT_EQ(env.credentialsFile(), file);
}

// The tool trades its own refresh token under a lock directory beside its file: while its owner
// runs we trade nothing; a lock left by a process that is gone is no lock.
TEST(ClaudeToolLock, ALiveOwnerIsWaitedForAndADeadOneIgnored) {
    enum class Owner { running, gone, pidTakenAgain, stale };
    for (const Owner owner : {Owner::running, Owner::gone, Owner::pidTakenAgain, Owner::stale}) {
        SCOPED_TRACE(static_cast<int>(owner));
        ClaudeTestEnv env;
        env.platform.lockWait = std::chrono::milliseconds(300);
        env.writeCredentialsFile(expired("a-access", "a-refresh"));
        const fs::path directory = env.home.path() / ".claude" / ".oauth_refresh.lock";
        fs::create_directory(directory);
        if (owner == Owner::stale) {
            fs::last_write_time(directory,
                                fs::file_time_type::clock::now() - std::chrono::hours(1));
        }
        pid_t pid = ::getpid();
        if (owner == Owner::gone) {
            pid = ::fork();
            if (pid == 0) ::_exit(0);
            ::waitpid(pid, nullptr, 0);
        }
        // As the tool writes it: our own start time, read as the tool reads it.
        std::ifstream file("/proc/self/stat");
        const std::string stat((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
        std::istringstream fields(stat.substr(stat.rfind(')') + 1));
        std::string procStart;
        for (int number = 3; number <= 22; ++number) fields >> procStart;
        if (owner == Owner::pidTakenAgain) procStart = "1";
        env.home.write(".claude/.oauth_refresh.lock.owner", R"({"pid":)" + std::to_string(pid) +
                                                                R"(,"procStart":")" + procStart +
                                                                R"(","parentPid":1})");
        env.server.script("POST", T, {ClaudeTestEnv::grant("a-new", "a-next")});
        env.server.script("GET", U, {ClaudeTestEnv::usageOk()});

        const ServiceUsage usage = ClaudeProvider::fetch(env.platform);

        if (owner == Owner::running) {
            EXPECT_EQ(usage.error,
                      "Otro programa está renovando la sesión de Claude Code; lo "
                      "intento en la próxima actualización.");
            EXPECT_TRUE(env.server.requests().empty());
        } else {
            expectRowsWith(env, usage, "a-new");
        }
    }
}

// Run as root over a user's files, the renewed file still belongs to the user, with the mode
// the user gave it; leftovers of a write that was killed are removed, other files are not.
TEST(ClaudeWriteBackFile, KeepsOwnerAndModeAndClearsStaleTemporaries) {
    ClaudeTestEnv env;
    const fs::path file = env.home.write(ClaudeTestEnv::kCredentialsFile,
                                         expired("a-access", "a-refresh"), fs::perms::owner_read);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(file.c_str(), 4242, 4243), 0);
    }
    const fs::path folder = file.parent_path();
    const fs::path stale = env.home.write(".claude/..credentials.json.tarvenix-AbC123", "old");
    fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::hours(1));
    const fs::path recent = env.home.write(".claude/..credentials.json.tarvenix-XyZ789", "busy");
    const fs::path unrelated = env.home.write(".claude/notes.tarvenix-AbC123", "mine");
    env.server.script("POST", T, {ClaudeTestEnv::grant("a-new", "a-next")});
    env.server.script("GET", U, {ClaudeTestEnv::usageOk()});

    expectRowsWith(env, ClaudeProvider::fetch(env.platform), "a-new");

    EXPECT_EQ(accessTokenIn(env.credentialsFile()), "a-new");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0400u);
    if (root) {
        EXPECT_EQ(info.st_uid, 4242u);
        EXPECT_EQ(info.st_gid, 4243u);
    }
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(recent));
    EXPECT_TRUE(fs::exists(unrelated));
    // The lock is ours, kept in our own state folder: nothing of ours stays in the tool's.
    EXPECT_FALSE(fs::exists(folder / ".credentials.json.lock"));
}

}  // namespace
}  // namespace tarvenix
