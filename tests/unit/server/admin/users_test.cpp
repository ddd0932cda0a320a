/*
 * Tests TfrxUsers, the store of users, groups and memberships read from and written to XML. The
 * fixture's document mixes in names that differ only by case, groups and users switched off by
 * their active attribute, missing and uppercase password digests, and membership blocks naming
 * unknown users or repeating a group. The tests check login decisions, the choice of group and
 * start page, the saved text and its reload, what loading does on failure, and that editing
 * operations keep the users' and groups' member lists in step. PasswordDigest is checked for its
 * byte encoding.
 */
#include "server/admin/users.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file_system.h"
#include "server/core/config.h"

namespace rs {
namespace {

// Digest of "secret": 5ebe2294ecd0e0f08eab7690d2a6ee69.
const char* kUsersFile = R"(<?xml version="1.0" encoding="utf-8"?>
<server>
  <groups desc="Groups list">
    <group name="beta" index="beta.html" active="yes" fullname="Beta"/>
    <group name="Alpha" active=""/>
    <group name="off" active="no"/>
    <group name="SHOUT" active="YES"/>
    <group name="alpha" fullname="duplicate"/>
  </groups>
  <users desc="Users list">
    <user name="ann" password="5eb65d433a752f20d1da4eb86c784c8a" auth="ldap" email="a@x"/>
    <user name="Ann" password="ffffffffffffffffffffffffffffffff"/>
    <user name="nopass"/>
    <user name="offgroup" password="5eb65d433a752f20d1da4eb86c784c8a"/>
    <user name="loner" password="5eb65d433a752f20d1da4eb86c784c8a"/>
    <user name="upper" password="5EF50BDFAEBA5BE9DABDC9804099A663"/>
    <user name="disabled" active="Yes" password="5eb65d433a752f20d1da4eb86c784c8a"/>
    <user name="shouter" password="5eb65d433a752f20d1da4eb86c784c8a"/>
    <user name="moved" password="5eb65d433a752f20d1da4eb86c784c8a"/>
  </users>
  <membership desc="Membership relations">
    <group name="beta"><user name="ann"/><user name="nopass"/><user name="disabled"/></group>
    <group name="alpha"><user name="ANN"/><user name="ghost"/></group>
    <group name="off"><user name="offgroup"/><user name="moved"/></group>
    <group name="beta"><user name="upper"/><user name="moved"/></group>
    <group name="SHOUT"><user name="shouter"/></group>
  </membership>
</server>)";

class UsersTest : public ::testing::Test {
 protected:
  // Each test starts from kUsersFile, which loads without error despite its duplicates and unknown
  // names.
  void SetUp() override { ASSERT_EQ(users.LoadFromText(kUsersFile), S_OK_CODE); }
  TfrxUsers users;
};

TEST_F(UsersTest, LoginRules) {
  struct Case {
    const char* user;
    const char* password;
    bool allowed;
  } cases[] = {
      {"ann", "secret", true},       {"ANN", "secret", true},     {"ann", "Secret", false},
      {"nopass", "", true},          {"nopass", "x", false},      {"offgroup", "secret", false},
      {"loner", "secret", false},    {"upper", "secret", false},  {"disabled", "secret", false},
      {"shouter", "secret", false},  {"ghost", "", false},
  };
  // A login needs the stored digest in lowercase hex ("upper" is refused) and a user in an active
  // group. Only empty or exactly "yes" counts as active, so "disabled" (Yes), "shouter" (group
  // YES), "offgroup" (group no) and "loner" (no group) fail. A user with no password accepts only
  // "".
  for (const Case& c : cases) EXPECT_EQ(users.AllowLogin(c.user, c.password), c.allowed) << c.user;
}

TEST_F(UsersTest, DuplicatesByCaseAreIgnoredAndFirstWins) {
  // Nine user elements, but "Ann" repeats "ann" by case and is dropped, leaving 8. The first
  // definition keeps its email and auth.
  EXPECT_EQ(users.UserList().size(), 8u);
  EXPECT_EQ(users.GetUser("ANN")->Email, "a@x");
  EXPECT_EQ(users.GetUser("ann")->AuthType, "ldap");
  // The second "alpha" group is dropped, so the first one's empty full name stays.
  EXPECT_EQ(users.GetGroup("ALPHA")->FullName, "");
}

TEST_F(UsersTest, GroupAndIndexComeFromTheAlphabeticallyFirstActiveGroup) {
  // ann is in beta and, through the lowercase "alpha" block naming "ANN", in Alpha, whose stored
  // spelling is returned.
  EXPECT_EQ(users.GetGroupOfUser("ann"), "Alpha");
  EXPECT_TRUE(users.MemberOfGroup("ann", "BETA"));
  // loner belongs to no group, and ghost appears only inside a membership block and is no user.
  EXPECT_EQ(users.GetGroupOfUser("loner"), "");
  EXPECT_EQ(users.GetGroupOfUser("ghost"), "");
  // Alpha sorts first and has no index page, so the configured default applies.
  EXPECT_EQ(users.GetUserIndex("ann"), "index.html");
  // nopass is only in beta, which has its own index page.
  EXPECT_EQ(users.GetUserIndex("nopass"), "beta.html");
  // A switched-off group gives no rights and no start page, though it sorts first.
  EXPECT_TRUE(users.AllowLogin("moved", "secret"));
  // moved appears in the second beta block, so a repeated group block adds to the same group.
  EXPECT_EQ(users.GetGroupOfUser("moved"), "beta");
  EXPECT_EQ(users.GetUserIndex("moved"), "beta.html");
}

// Saving writes a standalone="no" declaration, attributes in a fixed order and " />" endings. A
// user without a password is written with active="yes" and the digest that nopass's empty password
// matches after reload. No auth attribute is written, so a reload reads "internal".
TEST_F(UsersTest, SaveWritesOrderedStructureAndDropsAuth) {
  ASSERT_NE(users.AddGroup("empty"), nullptr);
  std::string text = users.SaveToText();
  EXPECT_EQ(text.find("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>"), 0u) << text;
  EXPECT_NE(text.find("<group name=\"beta\" index=\"beta.html\" active=\"yes\" fullname=\"Beta\" />"),
            std::string::npos) << text;
  EXPECT_NE(text.find("<user name=\"nopass\" active=\"yes\" fullname=\"\" email=\"\" password=\"d47674ac2c7e54972b55dccb0338e717\" />"),
            std::string::npos) << text;
  EXPECT_EQ(text.find("auth="), std::string::npos);
  // Membership lists only groups with members, each with its users in sorted order.
  const std::string membership = text.substr(text.find("<membership"));
  // A group with no members is still listed under groups but left out of membership.
  EXPECT_NE(text.find("<group name=\"empty\" index=\"\" active=\"yes\" fullname=\"\" />"), std::string::npos);
  EXPECT_EQ(membership.find("\"empty\""), std::string::npos);
  EXPECT_NE(membership.find("<group name=\"off\">"), std::string::npos);
  // Within a group, users are written sorted: ann before upper in beta.
  EXPECT_LT(membership.find("<user name=\"ann\" />"), membership.find("<user name=\"upper\" />"));
  TfrxUsers again;
  ASSERT_EQ(again.LoadFromText(text), S_OK_CODE);
  EXPECT_TRUE(again.AllowLogin("ann", "secret"));
  EXPECT_EQ(again.GetUser("ann")->AuthType, "internal");
  // Saving the reloaded store gives the same text, so load and save are stable.
  EXPECT_EQ(again.SaveToText(), text);
}

TEST_F(UsersTest, FailedReloadKeepsTheStoreAndMissingFileChangesNothing) {
  // Unclosed XML fails, and the store keeps its previous contents.
  EXPECT_EQ(users.LoadFromText("<server><users><user name=\"x\"></server>"), E_FAIL_CODE);
  EXPECT_TRUE(users.AllowLogin("ann", "secret"));
  // A missing file counts as success and leaves the store as it was.
  EXPECT_EQ(users.LoadFromFile("/nonexistent/users.xml"), S_OK_CODE);
  EXPECT_TRUE(users.AllowLogin("ann", "secret"));
}

TEST_F(UsersTest, FileRoundTripReplacesTheOldFile) {
  std::string path = ::testing::TempDir() + "users_roundtrip.xml";
  ASSERT_TRUE(WriteWholeFile(path, "old"));
  ASSERT_EQ(users.SaveToFile(path), S_OK_CODE);
  // Saving over an existing file leaves no ".tmp" file beside it.
  EXPECT_FALSE(FileExists(path + ".tmp"));
  TfrxUsers loaded;
  ASSERT_EQ(loaded.LoadFromFile(path), S_OK_CODE);
  EXPECT_TRUE(loaded.AllowLogin("nopass", ""));
  std::filesystem::remove(path);
}

TEST(Users, ChangingOperationsKeepBothSidesOfMembership) {
  TfrxUsers users;
  ASSERT_NE(users.AddUser("bob"), nullptr);
  // A name differing only by case is refused with null.
  EXPECT_EQ(users.AddUser("BOB"), nullptr);
  ASSERT_NE(users.AddGroup("staff"), nullptr);
  users.AddUserToGroup("bob", "staff");
  users.AddUserToGroup("bob", "nogroup");
  // bob has no password, so "" passes once he is in staff.
  EXPECT_TRUE(users.AllowLogin("bob", ""));
  EXPECT_TRUE(users.ChPasswd("bob", "pw"));
  EXPECT_FALSE(users.ChPasswd("nobody", "pw"));
  EXPECT_TRUE(users.AllowLogin("bob", "pw"));
  users.DeleteGroup("staff");
  EXPECT_FALSE(users.AllowGroupLogin("bob"));
  // Deleting a group also removes it from each user's member list.
  EXPECT_TRUE(users.GetUser("bob")->Members.empty());
  users.AddGroup("staff");
  users.AddUserToGroup("bob", "staff");
  users.DeleteUser("bob");
  // Deleting a user also removes him from each group's members.
  EXPECT_TRUE(users.GetGroup("staff")->Members.empty());
}

TEST(PasswordDigest, UsesWindows1252Bytes) {
  // "é" is one byte (0xE9) in Windows-1252.
  EXPECT_EQ(PasswordDigest("\xc3\xa9"), PasswordDigest(std::string("\xe9")));
  EXPECT_EQ(PasswordDigest("secret"), "5eb65d433a752f20d1da4eb86c784c8a");
}

}  // namespace
}  // namespace rs
