#include "server/core/client_connections.h"

#include <gtest/gtest.h>

#include <vector>

namespace rs {
namespace {

TEST(ClientConnections, LimitIsPerAddressAndSlotsAreGivenBack) {
  auto counts = TfrxClientConnections::Create();
  std::vector<TfrxClientSlot> held;
  for (int i = 0; i < 3; ++i) {
    auto a = counts->Take("10.0.0.1", 3);
    ASSERT_TRUE(a.admitted);
    held.push_back(std::move(a.slot));
  }
  // The fourth from the same address is refused; the refusal is worth one log line, not one per connection.
  auto refused = counts->Take("10.0.0.1", 3);
  EXPECT_FALSE(refused.admitted);
  EXPECT_TRUE(refused.first_refusal);
  EXPECT_FALSE(counts->Take("10.0.0.1", 3).first_refusal);
  // Other addresses are not touched by it.
  auto other = counts->Take("10.0.0.2", 3);
  EXPECT_TRUE(other.admitted);
  EXPECT_EQ(counts->Count("10.0.0.2"), 1);
  // A slot moved keeps counting once; destroying it gives the place back.
  TfrxClientSlot moved = std::move(held.back());
  held.pop_back();
  EXPECT_EQ(counts->Count("10.0.0.1"), 3);
  moved = TfrxClientSlot();
  EXPECT_EQ(counts->Count("10.0.0.1"), 2);
  EXPECT_TRUE(counts->Take("10.0.0.1", 3).admitted);  // and its temporary slot is given back at once
  held.clear();
  EXPECT_EQ(counts->Count("10.0.0.1"), 0);
  // Once the address had no connection left, a new refusal is said again.
  for (int i = 0; i < 3; ++i) held.push_back(counts->Take("10.0.0.1", 3).slot);
  EXPECT_TRUE(counts->Take("10.0.0.1", 3).first_refusal);
}

TEST(ClientConnections, NoLimitAtZero) {
  auto counts = TfrxClientConnections::Create();
  std::vector<TfrxClientSlot> held;
  for (int i = 0; i < 500; ++i) {
    auto a = counts->Take("10.0.0.1", 0);
    ASSERT_TRUE(a.admitted);
    held.push_back(std::move(a.slot));
  }
  EXPECT_EQ(counts->Count("10.0.0.1"), 500);
}

}  // namespace
}  // namespace rs
