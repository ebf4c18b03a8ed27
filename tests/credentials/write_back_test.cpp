#include "credentials/write_back.h"

#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace tarvenix {
namespace {

// A store that holds what the row says and records what is written into it.
class StoreDouble final : public SessionStore {
  public:
    StoreDouble(Content content, bool refuses) : content_(std::move(content)), refuses_(refuses) {}

    std::string place() const override { return "double"; }
    std::filesystem::path lockFile() const override { return {}; }
    Content read() override { return content_; }
    std::optional<WriteError> write(const std::string& bytes) override {
        if (refuses_) return WriteError{28, "lleno"};
        written = bytes;
        return std::nullopt;
    }
    std::optional<WriteError> prepare(std::size_t) override { return std::nullopt; }

    std::optional<std::string> written;

  private:
    Content content_;
    bool refuses_;
};

using Kind = SessionStore::Content::Kind;
using Result = WriteBack::Outcome::Kind;

// What the store holds × whose it is and which attempt this is × whether its write succeeds →
// what the protocol does.
struct ProtocolRow {
    std::string name;
    SessionStore::Content content;
    bool ours;        // our own copy
    bool firstWrite;  // just after the renewal, rather than a later retry
    bool refuses = false;
    Result outcome;
    bool writes;
};
std::ostream& operator<<(std::ostream& out, const ProtocolRow& row) { return out << row.name; }

const std::string kRedeemed = R"({"session":"redeemed","other":1})";
const std::string kLogin = R"({"session":"login"})";

class WriteBackProtocol : public ::testing::TestWithParam<ProtocolRow> {};

TEST_P(WriteBackProtocol, WritesOnlyWhereTheRedeemedSessionStillIs) {
    const ProtocolRow& row = GetParam();
    StoreDouble store(row.content, row.refuses);
    WriteBack::Rule rule;
    rule.holdsRedeemed = [](const Json::OrderedJson& current) {
        return Json::stringMember(current, "session") == "redeemed";
    };
    rule.replacement = [](const Json::OrderedJson* current) {
        Json::OrderedJson document = current ? *current : Json::OrderedJson::object();
        document["session"] = "renewed";
        return Json::dumpCompact(document);
    };
    rule.always = row.ours && row.firstWrite;
    rule.createWhenMissing = row.ours;

    const WriteBack::Outcome outcome = WriteBack::commitHeld(store, rule);

    EXPECT_EQ(outcome.kind, row.outcome) << WriteBack::describe(outcome);
    EXPECT_EQ(store.written.has_value(), row.writes);
    if (store.written && row.content.kind == Kind::bytes && !row.ours) {
        // The store's own members stay; only the session is replaced.
        EXPECT_EQ(*store.written, R"({"session":"renewed","other":1})");
    }
    if (outcome.kind == Result::keptTheirs) {
        ASSERT_TRUE(outcome.current);
        EXPECT_EQ(Json::dumpCompact(*outcome.current), kLogin);
    }
}

const SessionStore::Content kMissing{Kind::missing, {}};
const SessionStore::Content kLocked{Kind::unreadable, {}};
const SessionStore::Content kNotJson{Kind::bytes, R"({"session":"redeemed",})"};
const SessionStore::Content kHoldsRedeemed{Kind::bytes, kRedeemed};
const SessionStore::Content kHoldsLogin{Kind::bytes, kLogin};

INSTANTIATE_TEST_SUITE_P(
    Rows, WriteBackProtocol,
    ::testing::Values(ProtocolRow{"theirs_holding_the_redeemed_session", kHoldsRedeemed, false,
                                  true, false, Result::written, true},
                      ProtocolRow{"theirs_holding_a_login", kHoldsLogin, false, true, false,
                                  Result::keptTheirs, false},
                      ProtocolRow{"theirs_missing_is_never_created", kMissing, false, true, false,
                                  Result::leftMissing, false},
                      ProtocolRow{"theirs_locked_is_left", kLocked, false, true, false,
                                  Result::leftUnreadable, false},
                      ProtocolRow{"theirs_not_json_is_left_byte_for_byte", kNotJson, false, true,
                                  false, Result::leftUnreadable, false},
                      ProtocolRow{"theirs_refusing_the_write", kHoldsRedeemed, false, true, true,
                                  Result::failed, false},
                      ProtocolRow{"ours_after_the_renewal_whatever_it_holds", kHoldsLogin, true,
                                  true, false, Result::written, true},
                      ProtocolRow{"ours_after_the_renewal_is_created", kMissing, true, true, false,
                                  Result::written, true},
                      ProtocolRow{"ours_retried_is_created_when_missing", kMissing, true, false,
                                  false, Result::written, true},
                      ProtocolRow{"ours_retried_keeps_a_newer_session", kHoldsLogin, true, false,
                                  false, Result::keptTheirs, false},
                      ProtocolRow{"ours_refusing_the_write", kMissing, true, true, true,
                                  Result::failed, false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tarvenix
