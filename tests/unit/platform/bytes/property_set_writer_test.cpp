/*
 * Checks the OLE property set writer byte for byte. The test builds one Summary Information set
 * with an ANSI string, an empty string and a 32-bit integer, then reads it back through the stream
 * header, the set's id/offset table and each typed value. A second test checks the conversion from
 * Unix time to FILETIME.
 */
#include "platform/bytes/property_set_writer.h"

#include <gtest/gtest.h>

#include "platform/bytes/byte_order.h"
#include "platform/bytes/property_set_layout.h"

namespace rs {
namespace {

using namespace oleps;

TEST(PropertySetWriter, LaysOutOneSetByteForByte) {
  PropertySetStream stream;
  PropertySet& set = stream.Add(kSummaryInformationId);
  set.AddAnsi(2, "Café");  // stored in code page 1252: "Caf\xE9"
  set.AddAnsi(3, "");       // empty strings are left out
  set.AddInt32(19, 7);
  const std::string b = stream.Bytes();

  // The stream header ends at 28 and the set entry at 48. The set then holds 8 bytes of size and
  // count, three id/offset pairs, and the code page value padded to 8. Next comes the string:
  // type, length and 5 bytes padded to 8, 16 bytes in all. The integer's 8 bytes close it.
  ASSERT_EQ(b.size(), kStreamHeaderSize + kSetEntrySize + 8 + 3 * 8 + 8 + 16 + 8);
  EXPECT_EQ(GetU16(b, 0), kByteOrderMark);
  EXPECT_EQ(GetU32(b, 4), kSystemIdentifier);
  EXPECT_EQ(GetU32(b, 24), 1u);
  EXPECT_EQ(b.substr(28, 16), std::string(reinterpret_cast<const char*>(kSummaryInformationId.data()), 16));
  const std::uint32_t set_at = GetU32(b, 44);
  ASSERT_EQ(set_at, 48u);
  const std::string s = b.substr(set_at);
  EXPECT_EQ(GetU32(s, 0), s.size());
  ASSERT_EQ(GetU32(s, 4), 3u);
  // Code page first (VT_I2 1252), then the string, then the integer; each value 4-aligned.
  EXPECT_EQ(GetU32(s, 8), kCodePageProperty);
  const std::uint32_t cp = GetU32(s, 12);
  EXPECT_EQ(GetU16(s, cp), kVtI2);
  EXPECT_EQ(GetU16(s, cp + 4), 1252);
  EXPECT_EQ(GetU32(s, 16), 2u);
  const std::uint32_t title = GetU32(s, 20);
  EXPECT_EQ(title % 4, 0u);
  EXPECT_EQ(GetU16(s, title), kVtLpstr);
  // The length counts the terminating zero: "Café" is four bytes in code page 1252, plus one.
  EXPECT_EQ(GetU32(s, title + 4), 5u);
  EXPECT_EQ(s.substr(title + 8, 5), std::string("Caf\xE9\0", 5));
  EXPECT_EQ(GetU32(s, 24), 19u);
  const std::uint32_t access = GetU32(s, 28);
  EXPECT_EQ(GetU16(s, access), kVtI4);
  EXPECT_EQ(GetU32(s, access + 4), 7u);
}

TEST(PropertySetWriter, FileTimesCountFrom1601) {
  // FILETIME counts 100-nanosecond intervals, so the Unix epoch is 11644473600 seconds × 10^7. The
  // second case adds 1547239331 × 10^7 to that, giving 131917129310000000.
  EXPECT_EQ(UnixTimeToFileTime(0), 116444736000000000ull);
  // 11 January 2019, 20:42:11 UTC.
  EXPECT_EQ(UnixTimeToFileTime(1547239331), 131917129310000000ull);
}

}  // namespace
}  // namespace rs
