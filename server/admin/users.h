// The users and groups store, kept in an XML users file. Passwords are stored as MD5 digests.
// One instance per process, GlobalUsers().
//
// Thread safety: every operation takes the store's reader-writer lock, so connection threads may
// ask AllowLogin and friends while the configuration thread reloads. LoadFromFile parses into a
// new store and swaps it in whole, only when the file parsed; readers see the old or the new
// users, never a half-built store. Pointers returned by GetUser, GetGroup, AddUser and AddGroup
// are for administration code that does not run alongside a reload: they stay valid until the
// next LoadFromFile, Clear or Delete of that item.
#pragma once

#include <memory>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace rs {

// Orders names without regard to ASCII letter case: Admin and admin are one name.
struct CaseInsensitiveLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

using NameSet = std::set<std::string, CaseInsensitiveLess>;

// One user or one group.
struct TfrxUserGroupItem {
  std::string Name;
  bool Active = true;
  std::string FullName;
  std::string Email;                 // users only, stored only
  std::string Password;              // users: digest, 32 lower-case hex digits
  std::string AuthType = "internal"; // stored only
  bool IsGroup = false;
  NameSet Members;                   // a user's groups, or a group's users
  std::string IndexFile;             // groups: start document of members; empty: the default
};

// MD5 of the password in the Windows-1252 code page (bytes kept as they are when the text does
// not convert), as 32 lower-case hexadecimal digits.
std::string PasswordDigest(std::string_view password);

class TfrxUsers {
 public:
  TfrxUsers();
  ~TfrxUsers();

  // Look-ups (names compared without letter case).
  const TfrxUserGroupItem* GetUser(std::string_view name) const;
  const TfrxUserGroupItem* GetGroup(std::string_view name) const;
  bool UserExists(std::string_view name) const;
  bool GroupExists(std::string_view name) const;
  bool MemberOfGroup(std::string_view user, std::string_view group) const;
  std::string GetGroupOfUser(std::string_view user) const;  // first group in sorted order
  // The first group's IndexFile, else server.http.indexfile (default "index.html").
  std::string GetUserIndex(std::string_view user) const;
  std::vector<std::string> UserList() const;
  std::vector<std::string> GroupList() const;

  bool CheckPassword(std::string_view user, std::string_view password) const;
  bool AllowGroupLogin(std::string_view user) const;
  bool AllowLogin(std::string_view user, std::string_view password) const;
  bool ChPasswd(std::string_view user, std::string_view new_password);

  // Changes; Add* return nullptr and change nothing when the name exists.
  TfrxUserGroupItem* AddUser(std::string_view name);
  TfrxUserGroupItem* AddGroup(std::string_view name);
  void AddUserToGroup(std::string_view user, std::string_view group);
  void RemoveUserFromGroup(std::string_view user, std::string_view group);
  void RemoveGroupFromUser(std::string_view group, std::string_view user);
  void DeleteUser(std::string_view name);
  void DeleteGroup(std::string_view name);
  void Clear();

  // 0, or E_FAIL when the file does not parse (the store is unchanged then). A missing file
  // changes nothing and returns 0.
  int32_t LoadFromFile(const std::string& file_name);
  // Writes file_name + ".tmp", then replaces file_name with it. 0 or E_FAIL.
  int32_t SaveToFile(const std::string& file_name) const;
  // The same as text (for tests and tools).
  std::string SaveToText() const;
  int32_t LoadFromText(std::string_view xml_text);

  struct Store;

 private:
  mutable std::shared_mutex lock_;
  std::unique_ptr<Store> store_;
};

// The process-wide store; lives for the whole process.
TfrxUsers& GlobalUsers();

}  // namespace rs
