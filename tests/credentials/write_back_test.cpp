#include "credentials/write_back.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "credentials/write_back_renewal.h"
#include "credentials/write_failure.h"

namespace tarvenix {
namespace {

// A store that holds what the row says and records what is written into it. As every store
// may, it holds the protocol to writing only what it has just read.
class StoreDouble final : public SessionStore {
  public:
    StoreDouble(Content content, bool refuses, bool ours = false, std::string place = "double")
        : content_(std::move(content)), refuses_(refuses), ours_(ours), place_(std::move(place)) {}

    std::string place() const override { return place_; }
    std::filesystem::path lockFile() const override { return {}; }
    bool ours() const override { return ours_; }
    Content read() override {
        read_ = true;
        return content_;
    }
    std::optional<WriteError> write(const std::string& bytes) override {
        EXPECT_TRUE(read_) << "a write replaces what a read found";
        if (refuses_) return WriteError{28, "lleno"};
        written = bytes;
        return std::nullopt;
    }
    std::optional<WriteError> prepare(std::size_t) override { return std::nullopt; }

    std::optional<std::string> written;

  private:
    Content content_;
    bool refuses_;
    bool ours_;
    std::string place_;
    bool read_ = false;
};

using Kind = SessionStore::Content::Kind;
using Result = WriteBack::Outcome::Kind;
using Attempt = WriteBack::Attempt;

// What the store holds × whose it is and which attempt this is × whether its write succeeds →
// what the protocol does.
struct ProtocolRow {
    std::string name;
    SessionStore::Content content;
    bool ours;        // our own copy
    Attempt attempt;  // just after the renewal, a later retry, or our copy following the tool's
    bool refuses = false;
    Result outcome;
    bool writes;
};
std::ostream& operator<<(std::ostream& out, const ProtocolRow& row) { return out << row.name; }

const std::string kRedeemed = R"({"session":"redeemed","other":1})";
const std::string kLogin = R"({"session":"login"})";

class WriteBackProtocol : public ::testing::TestWithParam<ProtocolRow> {};

// Holds-redeemed: the document's "session" is "redeemed"; the replacement renews it in place.
WriteBack::Rule renewingRule() {
    WriteBack::Rule rule;
    rule.holdsRedeemed = [](const Json::OrderedJson& current) {
        return Json::stringMember(current, "session") == "redeemed";
    };
    rule.replacement = [](const Json::OrderedJson* current) {
        Json::OrderedJson document = current ? *current : Json::OrderedJson::object();
        document["session"] = "renewed";
        return Json::dumpCompact(document);
    };
    return rule;
}

TEST_P(WriteBackProtocol, WritesOnlyWhereTheRedeemedSessionStillIs) {
    const ProtocolRow& row = GetParam();
    StoreDouble store(row.content, row.refuses, row.ours);

    const WriteBack::Outcome outcome = WriteBack::commitHeld(store, renewingRule(), row.attempt);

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
                                  Attempt::first, false, Result::written, true},
                      ProtocolRow{"theirs_holding_a_login", kHoldsLogin, false, Attempt::first,
                                  false, Result::keptTheirs, false},
                      ProtocolRow{"theirs_missing_is_never_created", kMissing, false,
                                  Attempt::first, false, Result::leftMissing, false},
                      ProtocolRow{"theirs_locked_is_left", kLocked, false, Attempt::first, false,
                                  Result::leftUnreadable, false},
                      ProtocolRow{"theirs_not_json_is_left_byte_for_byte", kNotJson, false,
                                  Attempt::first, false, Result::leftUnreadable, false},
                      ProtocolRow{"theirs_refusing_the_write", kHoldsRedeemed, false,
                                  Attempt::first, true, Result::failed, false},
                      ProtocolRow{"ours_after_the_renewal_whatever_it_holds", kHoldsLogin, true,
                                  Attempt::first, false, Result::written, true},
                      ProtocolRow{"ours_after_the_renewal_is_created", kMissing, true,
                                  Attempt::first, false, Result::written, true},
                      ProtocolRow{"ours_retried_is_created_when_missing", kMissing, true,
                                  Attempt::retry, false, Result::written, true},
                      ProtocolRow{"ours_retried_keeps_a_newer_session", kHoldsLogin, true,
                                  Attempt::retry, false, Result::keptTheirs, false},
                      ProtocolRow{"ours_refusing_the_write", kMissing, true, Attempt::first, true,
                                  Result::failed, false},
                      ProtocolRow{"theirs_retried_missing_is_never_created", kMissing, false,
                                  Attempt::retry, false, Result::leftMissing, false},
                      ProtocolRow{"ours_following_is_never_created", kMissing, true,
                                  Attempt::follow, false, Result::leftMissing, false},
                      ProtocolRow{"ours_following_replaces_what_may_give_way", kHoldsRedeemed, true,
                                  Attempt::follow, false, Result::written, true},
                      ProtocolRow{"ours_following_keeps_what_may_not", kHoldsLogin, true,
                                  Attempt::follow, false, Result::keptTheirs, false},
                      ProtocolRow{"ours_following_leaves_not_json", kNotJson, true, Attempt::follow,
                                  false, Result::leftUnreadable, false}),
    [](const auto& info) { return info.param.name; });

// One store of a renewal's: where it is, what it holds, whether it refuses the write, whose.
struct StoreRow {
    std::string place;
    SessionStore::Content content;
    bool refuses = false;
    bool ours = false;
};

// The stores a session belongs in × the attempt × whether there are pending sessions → what the
// user hears and what is kept for the next fetch.
struct BookkeepingRow {
    std::string name;
    std::vector<StoreRow> stores;
    Attempt attempt;
    std::vector<std::string> warnedPlaces;  // in the order of the warnings
    std::vector<std::string> keptPlaces;    // empty: the provider's entry is dropped
    bool pendingSessions = true;
};
std::ostream& operator<<(std::ostream& out, const BookkeepingRow& row) { return out << row.name; }

class WriteBackBookkeeping : public ::testing::TestWithParam<BookkeepingRow> {};

TEST_P(WriteBackBookkeeping, KeepsTheSessionWhileNoToolStoreTookIt) {
    const BookkeepingRow& row = GetParam();
    std::vector<WriteBack::Target> targets;
    for (const StoreRow& store : row.stores) {
        targets.push_back(
            {std::make_unique<StoreDouble>(store.content, store.refuses, store.ours, store.place),
             renewingRule()});
    }
    PendingSessions pending;
    // What an earlier renewal kept; a safe session replaces it, a kept one overwrites it.
    pending.put("provider", {"older", R"({"session":"older"})", {"elsewhere"}});
    pending.put("another provider", {"theirs", R"({"session":"theirs"})", {"there"}});
    const WriteBack::Renewed renewed{"provider", {"redeemed", R"({"session":"renewed"})", {}}};

    const WriteBack::Written written =
        WriteBack::commitRenewal(renewed, targets, row.attempt, WriteBack::Locking::held,
                                 row.pendingSessions ? &pending : nullptr);

    ASSERT_EQ(written.stores.size(), row.stores.size());
    for (std::size_t i = 0; i < row.stores.size(); ++i) {
        EXPECT_EQ(written.stores[i].place, row.stores[i].place);
        EXPECT_EQ(written.stores[i].ours, row.stores[i].ours);
    }
    std::vector<std::string> expectedWarnings;
    for (const std::string& place : row.warnedPlaces) {
        expectedWarnings.push_back(WriteFailure::warning(place, "lleno"));
    }
    EXPECT_EQ(written.warnings, expectedWarnings);
    EXPECT_EQ(written.unwritten, row.keptPlaces);

    const std::optional<PendingSessions::Entry> entry = pending.get("provider");
    if (!row.pendingSessions) {
        EXPECT_FALSE(written.kept);
        ASSERT_TRUE(entry) << "without pending sessions nothing there is touched";
        EXPECT_EQ(entry->document, R"({"session":"older"})");
    } else if (row.keptPlaces.empty()) {
        EXPECT_FALSE(written.kept);
        EXPECT_FALSE(entry);
    } else {
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->redeemedRefreshToken, "redeemed");
        EXPECT_EQ(entry->document, R"({"session":"renewed"})");
        EXPECT_EQ(entry->stores, row.keptPlaces);
        ASSERT_TRUE(written.kept);
        EXPECT_EQ(written.kept->stores, row.keptPlaces);
        EXPECT_EQ(written.kept->document, entry->document);
    }
    EXPECT_TRUE(pending.get("another provider")) << "each provider keeps its own entry";
}

const StoreRow kToolTakes{"file", kHoldsRedeemed};
const StoreRow kToolRefuses{"file", kHoldsRedeemed, true};
const StoreRow kItemTakes{"item", kHoldsRedeemed};
const StoreRow kToolHoldsLogin{"file", kHoldsLogin};
const StoreRow kToolGone{"file", kMissing};
const StoreRow kOursTakes{"ours", kHoldsLogin, false, true};
const StoreRow kOursRefuses{"ours", kHoldsLogin, true, true};

INSTANTIATE_TEST_SUITE_P(
    Rows, WriteBackBookkeeping,
    ::testing::Values(
        BookkeepingRow{"a_tool_store_took_it", {kToolTakes, kOursRefuses}, Attempt::first, {}, {}},
        BookkeepingRow{"the_tool_store_refused_and_ours_took_it",
                       {kToolRefuses, kOursTakes},
                       Attempt::first,
                       {"file"},
                       {"file"}},
        BookkeepingRow{"every_store_refused",
                       {kToolRefuses, kOursRefuses},
                       Attempt::first,
                       {"file", "ours"},
                       {"file", "ours"}},
        BookkeepingRow{"one_tool_store_refused_and_another_took_it",
                       {kToolRefuses, kItemTakes, kOursRefuses},
                       Attempt::first,
                       {},
                       {}},
        BookkeepingRow{"the_tool_holds_a_login_and_ours_refused",
                       {kToolHoldsLogin, kOursRefuses},
                       Attempt::first,
                       {},
                       {}},
        BookkeepingRow{"the_tool_store_is_gone", {kToolGone, kOursTakes}, Attempt::first, {}, {}},
        BookkeepingRow{"no_store_to_write", {}, Attempt::first, {}, {}},
        BookkeepingRow{"a_retry_refused_again", {kToolRefuses}, Attempt::retry, {"file"}, {"file"}},
        BookkeepingRow{"a_retry_that_lands", {kToolTakes}, Attempt::retry, {}, {}},
        BookkeepingRow{"without_pending_sessions_the_user_is_still_told",
                       {kToolRefuses, kOursTakes},
                       Attempt::first,
                       {"file"},
                       {"file"},
                       false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tarvenix
