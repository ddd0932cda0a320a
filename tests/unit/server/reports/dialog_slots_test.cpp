#include "server/reports/dialog_slots.h"

#include <gtest/gtest.h>

#include <vector>

#include "server/reports/test_config.h"

namespace rs {
namespace {

TEST(DialogSlots, CapFollowsTheSettingAndSlotsAreGivenBack) {
  test::LoadConfig({{"server.reports.maxdialogs", "3"}});
  const int64_t before = TfrxDialogSlot::InUse();
  {
    std::vector<TfrxDialogSlot> slots(4);
    int64_t cap = 0;
    EXPECT_TRUE(slots[0].Take(&cap));
    EXPECT_EQ(cap, 3);
    EXPECT_TRUE(slots[0].Take());  // a run holds one slot however many dialog pages it shows
    EXPECT_TRUE(slots[1].Take());
    EXPECT_TRUE(slots[2].Take());
    EXPECT_FALSE(slots[3].Take());
    EXPECT_FALSE(slots[3].Held());
    slots[1].Release();
    EXPECT_TRUE(slots[3].Take());
    EXPECT_EQ(TfrxDialogSlot::InUse(), before + 3);
  }
  EXPECT_EQ(TfrxDialogSlot::InUse(), before);  // destroyed slots are given back

  test::LoadConfig({{"server.http.port", "0"}});  // absent: the default cap
  int64_t cap = 0;
  TfrxDialogSlot slot;
  EXPECT_TRUE(slot.Take(&cap));
  EXPECT_EQ(cap, TfrxDialogSlot::kDefaultMax);
  test::LoadConfig({{"server.reports.maxdialogs", "0"}});  // 0: no cap
  std::vector<TfrxDialogSlot> many(300);
  for (TfrxDialogSlot& s : many) EXPECT_TRUE(s.Take());
  GlobalConfig().Clear();
}

}  // namespace
}  // namespace rs
