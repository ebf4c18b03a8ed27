#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/memory_keyring.h"
#include "platform/keyring.h"

namespace tarvenix {
namespace {

using testing::MemoryKeyring;
using Item = MemoryKeyring::Item;

constexpr const char* kOwn = "Tarvenix.claude-oauth";
constexpr const char* kTool = "Claude Code-credentials";

TEST(KeychainHelperRead, AnswersWithTheFirstItemOfTheServiceWhateverItsAccount) {
    MemoryKeyring keyring;
    EXPECT_FALSE(keyring.find(serviceItem(kTool))) << "empty keyring";

    keyring.insert(Item{"other", std::string("a"), "x"});
    EXPECT_FALSE(keyring.find(serviceItem(kTool))) << "only another service";

    keyring.insert(Item{kTool, std::nullopt, std::string("{\"a\":1}\0\xff", 9)});
    keyring.insert(Item{kTool, std::string("someone"), "second"});
    auto item = keyring.find(serviceItem(kTool));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->account, "") << "an item without an account reads as an empty account";
    EXPECT_EQ(item->data, std::string("{\"a\":1}\0\xff", 9)) << "bytes come back unchanged";
}

TEST(KeychainHelperUpdate, MatchesServiceAndAccountAndNeverCreates) {
    MemoryKeyring keyring;
    EXPECT_FALSE(keyring.update(serviceItem(kOwn, "oauth"), "new"));
    EXPECT_TRUE(keyring.items().empty());

    keyring.insert(Item{kOwn, std::string("someone"), "old"});
    EXPECT_FALSE(keyring.update(serviceItem(kOwn, "oauth"), "new"));
    EXPECT_TRUE(keyring.update(serviceItem(kOwn, "someone"), "new"));
    ASSERT_EQ(keyring.items().size(), 1u);
    EXPECT_EQ(keyring.items()[0].data, "new");
}

TEST(KeychainHelperUpdate, DoesNotMatchAnItemWithoutAccountByTheEmptyAccount) {
    // read() reports a missing account as "", but the item still has no account to match.
    MemoryKeyring keyring;
    keyring.insert(Item{kTool, std::nullopt, "old"});
    ASSERT_EQ(keyring.find(serviceItem(kTool))->account, "");
    EXPECT_FALSE(keyring.update(serviceItem(kTool, ""), "new"));
    EXPECT_EQ(keyring.items()[0].data, "old");
}

struct SaveVerifiedCase {
    const char* name;
    std::vector<Item> before;
    bool refuseWrites;
    std::string data;
    bool expected;
    std::vector<Item> after;
};

void PrintTo(const SaveVerifiedCase& c, std::ostream* os) { *os << c.name; }

class KeychainHelperSaveVerified : public ::testing::TestWithParam<SaveVerifiedCase> {};

TEST_P(KeychainHelperSaveVerified, IsTrueOnlyWhenTheServiceNowHoldsTheBytes) {
    const SaveVerifiedCase& c = GetParam();
    MemoryKeyring keyring;
    for (const Item& item : c.before) keyring.insert(item);
    keyring.setRefuseWrites(c.refuseWrites);

    EXPECT_EQ(KeychainHelper::saveVerified(keyring, kTool, "me", c.data), c.expected);

    std::vector<Item> after = keyring.items();
    ASSERT_EQ(after.size(), c.after.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].service, c.after[i].service);
        EXPECT_EQ(after[i].account, c.after[i].account);
        EXPECT_EQ(after[i].data, c.after[i].data);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeychainHelperSaveVerified,
    ::testing::Values(
        SaveVerifiedCase{"NoItemCreatesNothing", {}, false, "new", false, {}},
        SaveVerifiedCase{"Updated",
                         {{kTool, std::string("me"), "old"}},
                         false,
                         "new",
                         true,
                         {{kTool, std::string("me"), "new"}}},
        SaveVerifiedCase{"RefusedButAlreadyEqual",
                         {{kTool, std::string("me"), "new"}},
                         true,
                         "new",
                         true,
                         {{kTool, std::string("me"), "new"}}},
        SaveVerifiedCase{"RefusedAndDifferent",
                         {{kTool, std::string("me"), "old"}},
                         true,
                         "new",
                         false,
                         {{kTool, std::string("me"), "old"}}},
        SaveVerifiedCase{"SamePrefixIsNotEqual",
                         {{kTool, std::string("me"), "new!"}},
                         true,
                         "new",
                         false,
                         {{kTool, std::string("me"), "new!"}}},
        SaveVerifiedCase{"TwoEmptyValuesAreEqual",
                         {{kTool, std::string("me"), ""}},
                         true,
                         "",
                         true,
                         {{kTool, std::string("me"), ""}}},
        // The update matches nothing, but whatever the first item holds is what counts.
        SaveVerifiedCase{"OtherAccountAlreadyHoldingTheBytes",
                         {{kTool, std::string("someone"), "new"}},
                         false,
                         "new",
                         true,
                         {{kTool, std::string("someone"), "new"}}},
        SaveVerifiedCase{"OtherAccountHoldingOtherBytes",
                         {{kTool, std::string("someone"), "old"}},
                         false,
                         "new",
                         false,
                         {{kTool, std::string("someone"), "old"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeychainHelperUpsertOwn, CreatesOnceThenUpdatesTheSameItem) {
    MemoryKeyring keyring;
    EXPECT_TRUE(KeychainHelper::upsertOwn(keyring, kOwn, "oauth", "first"));
    EXPECT_TRUE(KeychainHelper::upsertOwn(keyring, kOwn, "oauth", "second"));

    std::vector<Item> items = keyring.items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].service, kOwn);
    EXPECT_EQ(items[0].account, "oauth");
    EXPECT_EQ(items[0].data, "second");
}

TEST(KeychainHelperUpsertOwn, LeavesAnItemUnderAnotherAccountAlone) {
    MemoryKeyring keyring;
    keyring.insert(Item{kOwn, std::string("someone"), "theirs"});
    EXPECT_FALSE(KeychainHelper::upsertOwn(keyring, kOwn, "oauth", "mine"));

    std::vector<Item> items = keyring.items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].account, "someone");
    EXPECT_EQ(items[0].data, "theirs");
}

TEST(KeychainHelperUpsertOwn, RefusedWritesLeaveNothingBehind) {
    MemoryKeyring keyring;
    keyring.setRefuseWrites(true);
    EXPECT_FALSE(KeychainHelper::upsertOwn(keyring, kOwn, "oauth", "mine"));
    EXPECT_TRUE(keyring.items().empty());
}

TEST(KeychainHelperExists, SeesALockedItemThatCannotBeRead) {
    MemoryKeyring keyring;
    EXPECT_FALSE(keyring.contains(serviceItem(kTool)));
    keyring.insert(Item{kTool, std::string("me"), "secret"});
    keyring.setLocked(true);
    EXPECT_TRUE(keyring.contains(serviceItem(kTool)));
    EXPECT_FALSE(keyring.find(serviceItem(kTool)));
    EXPECT_FALSE(KeychainHelper::upsertOwn(keyring, kTool, "me", "new"));
    EXPECT_EQ(keyring.items().size(), 1u);
}

}  // namespace
}  // namespace tarvenix
