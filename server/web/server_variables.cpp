/*
 * Keeps name–value pairs in insertion order in a vector guarded by a shared mutex. Writers lock it
 * exclusively and readers lock it shared, and each look-up is a linear scan. UrlEncode
 * percent-encodes the values meant for links.
 */
#include "server/web/server_variables.h"

#include <mutex>

namespace rs {

void TfrxServerVariables::AddVariable(std::string_view name, std::string_view value) {
  std::unique_lock guard(lock_);
  for (auto& [item_name, item_value] : items_) {
    if (item_name == name) {
      // Replaced in place, so the pair keeps its position and each name stays unique.
      item_value.assign(value);
      return;
    }
  }
  items_.emplace_back(std::string(name), std::string(value));
}

void TfrxServerVariables::AddLinkVariable(std::string_view name, std::string_view value) {
  AddVariable(name, UrlEncode(value));
}

std::string TfrxServerVariables::GetValue(std::string_view name) const {
  std::shared_lock guard(lock_);
  for (const auto& [item_name, item_value] : items_)
    if (item_name == name) return item_value;
  return {};
}

void TfrxServerVariables::Clear() {
  std::unique_lock guard(lock_);
  items_.clear();
}

size_t TfrxServerVariables::Count() const {
  std::shared_lock guard(lock_);
  return items_.size();
}

std::string UrlEncode(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    const bool kept = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                      b == '-' || b == '.';
    if (kept) {
      out += c;
    } else {
      // A space (0x20) becomes %20: kHex[2] for the high nibble and kHex[0] for the low one. A
      // multi-byte UTF-8 character is encoded byte by byte, each byte giving its own %XX.
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    }
  }
  return out;
}

}  // namespace rs
