/*
 * Keeps users and groups in two maps keyed without letter case, inside a Store that LoadFromText
 * builds fresh from the XML users file and swaps in under the writer lock. SaveToFile writes the
 * store back through a temporary file. Membership is recorded on both sides: each user lists its
 * groups and each group its users. Link, DeleteUser and DeleteGroup change both sides together.
 * Log-ins compare MD5 digests of Windows-1252 passwords and need an active user with at least one
 * active group. A user's rights and start document come from the first active group in name order.
 */
#include "server/admin/users.h"

#include <iconv.h>
#include <pugixml.hpp>

#include <cstdio>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/file_system.h"
#include "platform/text/ascii_case.h"
#include "server/core/config.h"
#include "platform/bytes/md5.h"
#include "server/core/secret_compare.h"

namespace rs {

// The comparator is transparent, so the maps can be searched with a string_view without building a
// std::string; LessIgnoreCase makes "Admin" and "admin" the same key.
bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const { return LessIgnoreCase(a, b); }

struct TfrxUsers::Store {
  std::map<std::string, TfrxUserGroupItem, CaseInsensitiveLess> users, groups;

  const TfrxUserGroupItem* Find(const std::map<std::string, TfrxUserGroupItem, CaseInsensitiveLess>& m,
                                std::string_view name) const {
    // The returned pointer points into the map, so it lives until that entry is erased or the
    // whole Store is replaced.
    auto it = m.find(name);
    return it == m.end() ? nullptr : &it->second;
  }
  // The group whose rights a user has: the first of the user's groups, by name, that is active.
  // A switched-off group gives no rights, even to a user who can log in through another group.
  const TfrxUserGroupItem* ActiveGroupOf(std::string_view user) const {
    // Members is a NameSet ordered without case, so the groups are tried alphabetically. A user in
    // active groups "beta" and "Alpha" gets "Alpha". A member name with no group entry is skipped.
    if (const TfrxUserGroupItem* u = Find(users, user))
      for (const std::string& name : u->Members)
        if (const TfrxUserGroupItem* g = Find(groups, name); g && g->Active) return g;
    return nullptr;
  }
  TfrxUserGroupItem* Add(std::map<std::string, TfrxUserGroupItem, CaseInsensitiveLess>& m,
                         std::string_view name, bool is_group) {
    // An existing name, compared without case, returns nullptr and leaves the existing entry
    // untouched.
    if (m.find(name) != m.end()) return nullptr;
    TfrxUserGroupItem item;
    item.Name = std::string(name);
    item.IsGroup = is_group;
    // A new item starts active, with the digest of the empty password, so CheckPassword with ""
    // succeeds until a password is set.
    item.Password = PasswordDigest("");
    return &m.emplace(std::string(name), std::move(item)).first->second;
  }
  // Empty or unknown names change nothing, so both entries must exist first.
  void Link(std::string_view user, std::string_view group) {
    if (user.empty() || group.empty()) return;
    auto u = users.find(user);
    auto g = groups.find(group);
    if (u == users.end() || g == groups.end()) return;
    // Each side stores the other's Name as spelled in its own entry, not as passed: linking
    // "ADMIN" records the stored "admin". Because the member lists are sets, repeating a link
    // changes nothing.
    g->second.Members.insert(u->second.Name);
    u->second.Members.insert(g->second.Name);
  }
};

namespace {

// Converts the text in one iconv call. If the converter cannot be opened or any character fails to
// convert, the input bytes come back unchanged. Each character becomes a single CP1252 byte, so
// the buffer of twice the length plus 4 is always large enough.
std::string ToWindows1252(std::string_view text) {
  iconv_t cd = iconv_open("CP1252", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);
  std::string out(text.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char* dst = out.data();
  size_t out_left = out.size();
  size_t rc = iconv(cd, &in, &in_left, &dst, &out_left);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) return std::string(text);
  // out_left counts the unused bytes, so this trims the output to what was written.
  out.resize(out.size() - out_left);
  return out;
}

bool ActiveFromText(const char* text) {
  std::string_view v = text;
  // pugixml gives "" for a missing attribute, so an absent "active" means active. Only the exact
  // text "yes" also means active; "Yes" or "true" switch the item off.
  return v.empty() || v == "yes";
}

// Groups are read first, then users, then membership, because Link ignores names that are not yet
// in the maps. A missing section yields an empty loop. Non-element nodes such as comments are
// skipped.
void BuildStore(const pugi::xml_node root, TfrxUsers::Store& store) {
  for (pugi::xml_node e : root.child("groups").children()) {
    if (e.type() != pugi::node_element) continue;
    TfrxUserGroupItem* g = store.Add(store.groups, e.attribute("name").value(), true);
    // A duplicate name keeps the first entry, and the later element is ignored entirely.
    if (!g) continue;
    g->FullName = e.attribute("fullname").value();
    g->Active = ActiveFromText(e.attribute("active").value());
    // Without an "auth" attribute the item keeps the default "internal".
    if (pugi::xml_attribute a = e.attribute("auth")) g->AuthType = a.value();
    g->IndexFile = e.attribute("index").value();
  }
  for (pugi::xml_node e : root.child("users").children()) {
    if (e.type() != pugi::node_element) continue;
    TfrxUserGroupItem* u = store.Add(store.users, e.attribute("name").value(), false);
    if (!u) continue;
    u->FullName = e.attribute("fullname").value();
    u->Active = ActiveFromText(e.attribute("active").value());
    if (pugi::xml_attribute a = e.attribute("auth")) u->AuthType = a.value();
    u->Email = e.attribute("email").value();
    // The attribute is taken as the stored digest, not hashed again. A missing or empty value
    // keeps the empty-password digest set by Add.
    if (std::string_view p = e.attribute("password").value(); !p.empty()) u->Password = p;
  }
  // Each group element under membership lists user elements. Links naming an unknown user or group
  // are dropped.
  for (pugi::xml_node g : root.child("membership").children()) {
    if (g.type() != pugi::node_element) continue;
    for (pugi::xml_node u : g.children())
      if (u.type() == pugi::node_element) store.Link(u.attribute("name").value(), g.attribute("name").value());
  }
}

const char* YesNo(bool v) { return v ? "yes" : "no"; }

}  // namespace

std::string PasswordDigest(std::string_view password) { return Md5Hex(ToWindows1252(password)); }

TfrxUsers::TfrxUsers() : store_(std::make_unique<Store>()) {}
TfrxUsers::~TfrxUsers() = default;

const TfrxUserGroupItem* TfrxUsers::GetUser(std::string_view name) const {
  std::shared_lock lock(lock_);
  return store_->Find(store_->users, name);
}

const TfrxUserGroupItem* TfrxUsers::GetGroup(std::string_view name) const {
  std::shared_lock lock(lock_);
  return store_->Find(store_->groups, name);
}

bool TfrxUsers::UserExists(std::string_view name) const { return GetUser(name) != nullptr; }
bool TfrxUsers::GroupExists(std::string_view name) const { return GetGroup(name) != nullptr; }

bool TfrxUsers::MemberOfGroup(std::string_view user, std::string_view group) const {
  std::shared_lock lock(lock_);
  const TfrxUserGroupItem* u = store_->Find(store_->users, user);
  // count uses the set's case-insensitive order, so "ADMINS" finds "admins".
  return u && u->Members.count(group) > 0;
}

std::string TfrxUsers::GetGroupOfUser(std::string_view user) const {
  std::shared_lock lock(lock_);
  const TfrxUserGroupItem* g = store_->ActiveGroupOf(user);
  return g ? g->Name : std::string();
}

// Falls back in three steps: the first active group's IndexFile, then server.http.indexfile, then
// "index.html". A user whose groups are all switched off gets the configured default. The
// configuration is read only after the users lock is released.
std::string TfrxUsers::GetUserIndex(std::string_view user) const {
  std::string index;
  {
    std::shared_lock lock(lock_);
    if (const TfrxUserGroupItem* g = store_->ActiveGroupOf(user)) index = g->IndexFile;
  }
  if (index.empty()) index = GlobalConfig().GetValue("server.http.indexfile");
  return index.empty() ? "index.html" : index;
}

std::vector<std::string> TfrxUsers::UserList() const {
  std::shared_lock lock(lock_);
  std::vector<std::string> names;
  // Names come in case-insensitive key order, spelled as stored in each entry.
  for (const auto& [name, item] : store_->users) names.push_back(item.Name);
  return names;
}

std::vector<std::string> TfrxUsers::GroupList() const {
  std::shared_lock lock(lock_);
  std::vector<std::string> names;
  for (const auto& [name, item] : store_->groups) names.push_back(item.Name);
  return names;
}

// Checks only the password: the Active flags of the user and its groups are not consulted. An
// unknown user gives false.
bool TfrxUsers::CheckPassword(std::string_view user, std::string_view password) const {
  std::shared_lock lock(lock_);
  const TfrxUserGroupItem* u = store_->Find(store_->users, user);
  return u && SecretsEqual(u->Password, PasswordDigest(password));
}

// True when any of the user's groups is active. The user's own Active flag and password are not
// looked at.
bool TfrxUsers::AllowGroupLogin(std::string_view user) const {
  std::shared_lock lock(lock_);
  const TfrxUserGroupItem* u = store_->Find(store_->users, user);
  if (!u) return false;
  for (const std::string& group : u->Members)
    if (const TfrxUserGroupItem* g = store_->Find(store_->groups, group); g && g->Active) return true;
  return false;
}

bool TfrxUsers::AllowLogin(std::string_view user, std::string_view password) const {
  // Hashing (iconv and MD5) runs before the lock is taken, so it does not hold up writers.
  const std::string digest = PasswordDigest(password);
  std::shared_lock lock(lock_);  // one look at one store, even while a reload swaps it
  const TfrxUserGroupItem* u = store_->Find(store_->users, user);
  // An unknown user, a switched-off user and a wrong password all give false before any group is
  // examined.
  if (!u || !u->Active || !SecretsEqual(u->Password, digest)) return false;
  // A user with no groups, or with only inactive ones, cannot log in even with the right password.
  for (const std::string& group : u->Members)
    if (const TfrxUserGroupItem* g = store_->Find(store_->groups, group); g && g->Active) return true;
  return false;
}

// The new password is stored as its digest. An unknown user gives false and nothing changes.
bool TfrxUsers::ChPasswd(std::string_view user, std::string_view new_password) {
  std::unique_lock lock(lock_);
  auto it = store_->users.find(user);
  if (it == store_->users.end()) return false;
  it->second.Password = PasswordDigest(new_password);
  return true;
}

TfrxUserGroupItem* TfrxUsers::AddUser(std::string_view name) {
  std::unique_lock lock(lock_);
  return store_->Add(store_->users, name, false);
}

TfrxUserGroupItem* TfrxUsers::AddGroup(std::string_view name) {
  std::unique_lock lock(lock_);
  return store_->Add(store_->groups, name, true);
}

void TfrxUsers::AddUserToGroup(std::string_view user, std::string_view group) {
  std::unique_lock lock(lock_);
  store_->Link(user, group);
}

// Only the group's member list changes; the user still lists the group until RemoveGroupFromUser
// runs.
void TfrxUsers::RemoveUserFromGroup(std::string_view user, std::string_view group) {
  std::unique_lock lock(lock_);
  if (auto g = store_->groups.find(group); g != store_->groups.end()) g->second.Members.erase(std::string(user));
}

// Only the user's group list changes; the group's member list is updated by RemoveUserFromGroup.
void TfrxUsers::RemoveGroupFromUser(std::string_view group, std::string_view user) {
  std::unique_lock lock(lock_);
  if (auto u = store_->users.find(user); u != store_->users.end()) u->second.Members.erase(std::string(group));
}

void TfrxUsers::DeleteUser(std::string_view name) {
  std::unique_lock lock(lock_);
  auto u = store_->users.find(name);
  if (u == store_->users.end()) return;
  // The user is removed from each group's member list before its entry is erased, so no group
  // keeps a dangling member name.
  for (const std::string& group : u->second.Members)
    if (auto g = store_->groups.find(group); g != store_->groups.end()) g->second.Members.erase(u->second.Name);
  store_->users.erase(u);
}

void TfrxUsers::DeleteGroup(std::string_view name) {
  std::unique_lock lock(lock_);
  auto g = store_->groups.find(name);
  if (g == store_->groups.end()) return;
  for (const std::string& user : g->second.Members)
    if (auto u = store_->users.find(user); u != store_->users.end()) u->second.Members.erase(g->second.Name);
  store_->groups.erase(g);
}

void TfrxUsers::Clear() {
  std::unique_lock lock(lock_);
  // Replacing the whole Store invalidates every pointer that GetUser, GetGroup, AddUser or
  // AddGroup returned.
  store_ = std::make_unique<Store>();
}

int32_t TfrxUsers::LoadFromText(std::string_view xml_text) {
  pugi::xml_document doc;
  // A parse failure returns before anything is built, so the current store stays as it was.
  if (!doc.load_buffer(xml_text.data(), xml_text.size())) return E_FAIL_CODE;
  auto fresh = std::make_unique<Store>();
  // Building happens without the lock on a private Store, so readers are blocked only during the
  // pointer swap below. The document element is used as the root whatever its name.
  BuildStore(doc.document_element(), *fresh);
  std::unique_lock lock(lock_);
  store_ = std::move(fresh);
  return S_OK_CODE;
}

int32_t TfrxUsers::LoadFromFile(const std::string& file_name) {
  // A missing file counts as success and leaves the store unchanged; a file that exists but cannot
  // be read fails.
  if (!FileExists(file_name)) return S_OK_CODE;
  auto text = ReadWholeFile(file_name);
  if (!text) return E_FAIL_CODE;
  return LoadFromText(*text);
}

// Sections are written in the order BuildStore reads them back. Membership is written from the
// groups' side only. AuthType and the items' IsGroup flags are not written, so a reload gives each
// item the default AuthType.
std::string TfrxUsers::SaveToText() const {
  pugi::xml_document doc;
  pugi::xml_node decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "utf-8";
  decl.append_attribute("standalone") = "no";
  pugi::xml_node root = doc.append_child("server");
  {
    // The shared lock covers only copying the store into the tree; serialisation happens after it
    // is released.
    std::shared_lock lock(lock_);
    pugi::xml_node groups = root.append_child("groups");
    groups.append_attribute("desc") = "Groups list";
    for (const auto& [key, g] : store_->groups) {
      pugi::xml_node e = groups.append_child("group");
      e.append_attribute("name") = g.Name.c_str();
      e.append_attribute("index") = g.IndexFile.c_str();
      e.append_attribute("active") = YesNo(g.Active);
      e.append_attribute("fullname") = g.FullName.c_str();
    }
    pugi::xml_node users = root.append_child("users");
    users.append_attribute("desc") = "Users list";
    for (const auto& [key, u] : store_->users) {
      pugi::xml_node e = users.append_child("user");
      e.append_attribute("name") = u.Name.c_str();
      e.append_attribute("active") = YesNo(u.Active);
      e.append_attribute("fullname") = u.FullName.c_str();
      e.append_attribute("email") = u.Email.c_str();
      e.append_attribute("password") = u.Password.c_str();
    }
    pugi::xml_node membership = root.append_child("membership");
    membership.append_attribute("desc") = "Membership relations";
    for (const auto& [key, g] : store_->groups) {
      if (g.Members.empty()) continue;
      pugi::xml_node e = membership.append_child("group");
      e.append_attribute("name") = g.Name.c_str();
      for (const std::string& user : g.Members) e.append_child("user").append_attribute("name") = user.c_str();
    }
  }
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
  return out.str();
}

int32_t TfrxUsers::SaveToFile(const std::string& file_name) const {
  // The temporary file sits next to the target, with ".tmp" added to its name.
  const std::string tmp = file_name + ".tmp";
  if (!WriteWholeFile(tmp, SaveToText())) return E_FAIL_CODE;
  // rename() replaces the old file in one step, so readers never see it missing.
  if (std::rename(tmp.c_str(), file_name.c_str()) != 0) return E_FAIL_CODE;
  return S_OK_CODE;
}

TfrxUsers& GlobalUsers() {
  // The function-local static is built on the first call; C++ makes that initialisation
  // thread-safe.
  static TfrxUsers users;
  return users;
}

}  // namespace rs
