#include "model/machine_exchange.h"

#include <gtest/gtest.h>

namespace tarvenix {
namespace {

TEST(MachineExchange, AnAnswerCrossesWholeAndNothingElseReadsAsOne) {
    const MachineAnswer sent{1, "{\"text\":\"C 63%\"}\n", "Aviso: disco lleno\n"};
    const auto received = MachineExchange::decode(MachineExchange::encode(sent));
    ASSERT_TRUE(received);
    EXPECT_EQ(received->status, 1);
    EXPECT_EQ(received->out, sent.out);
    EXPECT_EQ(received->err, sent.err);
    EXPECT_TRUE(MachineExchange::decode(MachineExchange::encode({0, "", ""})));

    const std::string whole = MachineExchange::encode(sent);
    for (const std::string& answer :
         {std::string(), std::string("\n"), std::string("{\"claude\":{}}"),
          whole.substr(0, whole.size() - 1), whole + "x", std::string("tarvenix-answer 0 1\nx"),
          std::string("tarvenix-answer 0 -1 0\n"), std::string("tarvenix-answer x 0 0\n"),
          std::string("tarvenix-answer 0 99999999999999999999 0\n")}) {
        SCOPED_TRACE(answer);
        EXPECT_FALSE(MachineExchange::decode(answer));
    }
}

TEST(MachineExchange, EveryOutputHasItsOwnRequestLine) {
    for (const auto& [kind, line] : MachineExchange::kRequests) {
        EXPECT_EQ(MachineExchange::kindOf(line), kind);
        EXPECT_EQ(MachineExchange::request(kind), line);
    }
    EXPECT_FALSE(MachineExchange::kindOf("records\n"));
    EXPECT_FALSE(MachineExchange::kindOf("json"));
}

}  // namespace
}  // namespace tarvenix
