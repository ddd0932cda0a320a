/*
 * Turns a configuration XML document, parsed with pugixml, into an immutable State that maps
 * lower-case dotted keys to their values and to the element each came from. Writers (load, save,
 * SetValue, Clear) run under the recursive lock_, build or copy a State and pass it to Publish,
 * which stamps it with a fresh process-wide generation and swaps it in under state_mutex_. Readers
 * go through Snapshot, which keeps a per-thread shared_ptr to the last state and takes the mutex
 * only when the atomic generation has moved. Path helpers at the end resolve configured paths
 * against a base folder.
 */
#include "server/core/config.h"

#include <pugixml.hpp>

#include <charconv>
#include <cstdlib>
#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <utility>
#include <sstream>

#include "platform/file_names.h"
#include "platform/file_system.h"
#include "platform/text/ascii_case.h"

namespace rs {

struct TfrxConfig::State {
  struct Item {
    std::string value;
    // SetValue writes back only through elements named "set".
    pugi::xml_node element;  // empty for configversion
  };
  // is_transparent together with std::equal_to<> lets lines.find take a string_view without
  // building a std::string.
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
  };
  // CopyState copies this pointer, so a copy and its source refer to one document.
  std::shared_ptr<pugi::xml_document> doc;  // shared with the states made from this one by SetValue
  std::unordered_map<std::string, Item, KeyHash, std::equal_to<>> lines;  // lower-case key → item
  uint64_t generation = 0;

  void Store(const std::string& key, std::string value, pugi::xml_node element) {
    // A later element giving the same key replaces the earlier item.
    lines[LowerAscii(key)] = Item{std::move(value), element};
  }

  // Builds dotted keys: the first element names the path, and nested elements extend it only when
  // they carry a desc attribute. For <server><http desc="x"><set name="port"
  // value="80"/></http></server> the key is server.http.port with value 80; without desc on http
  // it would be server.port.
  void Visit(pugi::xml_node e, const std::string& path) {
    const bool is_set = std::string_view(e.name()) == "set";
    std::string new_path = path;
    if (path.empty())
      new_path = e.name();
    else if (!is_set && e.attribute("desc"))
      new_path = path + "." + e.name();
    // set elements are leaves: their children are not visited.
    if (is_set) {
      Store(new_path + "." + e.attribute("name").value(), e.attribute("value").value(), e);
      return;
    }
    // A name attribute on any other element becomes the key <path>.name.
    if (pugi::xml_attribute name = e.attribute("name")) Store(new_path + ".name", name.value(), e);
    for (pugi::xml_node child = e.first_child(); child; child = child.next_sibling())
      if (child.type() == pugi::node_element) Visit(child, new_path);
  }
};

namespace {

// Generations are unique across all stores, so a thread's cached snapshot can never be taken for
// the state of another store that happens to live at the same address later.
std::atomic<uint64_t> g_next_generation{1};

// A key in lower case without touching the heap for ordinary key lengths.
class LowerKey {
 public:
  // Names longer than the 128-byte buffer fall back to a heap string.
  explicit LowerKey(std::string_view name) {
    if (name.size() > sizeof buf_) {
      long_ = LowerAscii(name);
      view_ = long_;
      return;
    }
    for (size_t i = 0; i < name.size(); ++i) {
      char c = name[i];
      // Only ASCII capitals are lowered; other bytes pass through unchanged.
      buf_[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    // view_ points into this object, so callers use the view within the same expression that makes
    // the temporary.
    view_ = std::string_view(buf_, name.size());
  }
  std::string_view view() const { return view_; }

 private:
  char buf_[128];
  std::string long_;
  std::string_view view_;
};

}  // namespace

ConversionError::ConversionError(const std::string& key, const std::string& value)
    : std::runtime_error("'" + value + "' is not a valid integer value for the setting " + key),
      key_(key) {}

// Publishing an empty state here means Snapshot always finds a state_ to dereference.
TfrxConfig::TfrxConfig() : config_folder_(ProgramFolder()) {
  Publish(BuildState(std::make_shared<pugi::xml_document>()));
}

TfrxConfig::~TfrxConfig() = default;

std::shared_ptr<TfrxConfig::State> TfrxConfig::BuildState(std::shared_ptr<pugi::xml_document> doc) {
  auto state = std::make_shared<State>();
  state->doc = std::move(doc);
  pugi::xml_node root = state->doc->document_element();
  // A document without a root element gives an empty key map.
  if (!root) return state;
  // configversion has no element, so SetValue changes only its map value.
  if (pugi::xml_attribute v = root.attribute("configversion"))
    state->Store("configversion", v.value(), pugi::xml_node());
  // Only the first server child of the root is read.
  for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element && std::string_view(child.name()) == "server") {
      state->Visit(child, "");
      break;
    }
  }
  return state;
}

// lock_ is recursive because LoadFromStream takes it again.
int32_t TfrxConfig::LoadFromFile(const std::string& file_name) {
  std::lock_guard guard(lock_);
  if (!FileExists(file_name)) return E_FAIL_CODE;
  std::optional<std::string> text = ReadWholeFile(file_name);
  // The name is kept as soon as the file exists, even if reading it then fails, so Reload tries
  // the same file.
  file_name_ = file_name;
  if (!text) return E_FAIL_CODE;
  return LoadFromStream(*text);
}

int32_t TfrxConfig::LoadFromStream(std::string_view xml_text) {
  std::lock_guard guard(lock_);
  auto doc = std::make_shared<pugi::xml_document>();
  pugi::xml_parse_result parsed = doc->load_buffer(xml_text.data(), xml_text.size(), pugi::parse_default,
                                                   pugi::encoding_auto);
  // On a parse error or a missing root element nothing is published and the current settings stay.
  if (!parsed || !doc->document_element()) return E_FAIL_CODE;
  Publish(BuildState(std::move(doc)));
  return S_OK_CODE;
}

void TfrxConfig::Publish(std::shared_ptr<State> state) {
  // Declared before the guard, so the previous state is released after state_mutex_ is unlocked.
  std::shared_ptr<const State> old;
  std::lock_guard write(state_mutex_);
  state->generation = g_next_generation.fetch_add(1);
  old = std::exchange(state_, std::move(state));
  // Stored after state_ is replaced, so a reader that sees the new number finds the new state
  // under the mutex.
  generation_.store(state_->generation, std::memory_order_release);
}

const TfrxConfig::State& TfrxConfig::Snapshot() const {
  // Each thread keeps the state it last read; it takes the mutex only after a change, so
  // concurrent readers share no written memory on the usual path.
  struct Cache {
    const TfrxConfig* owner = nullptr;
    uint64_t generation = 0;
    std::shared_ptr<const State> state;
  };
  thread_local Cache cache;
  const uint64_t generation = generation_.load(std::memory_order_acquire);
  // The owner check keeps one thread's cache from serving a different TfrxConfig; the generation
  // read under the lock may be newer than the one loaded above.
  if (cache.owner != this || cache.generation != generation) {
    std::lock_guard read(state_mutex_);
    cache.owner = this;
    cache.state = state_;
    cache.generation = state_->generation;
  }
  // The reference stays valid until this thread's next Snapshot that refreshes the cache, so
  // callers use it at once.
  return *cache.state;
}

std::shared_ptr<TfrxConfig::State> TfrxConfig::CopyState() const {
  std::lock_guard read(state_mutex_);
  // Copies the key map; the document pointer is shared, not duplicated.
  auto copy = std::make_shared<State>(*state_);
  return copy;
}

int32_t TfrxConfig::SaveToFile(const std::string& file_name) {
  std::lock_guard guard(lock_);
  std::string out;
  if (SaveToStream(out) != S_OK_CODE) return E_FAIL_CODE;
  if (!WriteWholeFile(file_name, out)) return E_FAIL_CODE;
  file_name_ = file_name;
  return S_OK_CODE;
}

int32_t TfrxConfig::SaveToStream(std::string& out) {
  std::lock_guard guard(lock_);
  std::shared_ptr<pugi::xml_document> doc = CopyState()->doc;
  pugi::xml_node root = doc->document_element();
  if (!root) return E_FAIL_CODE;
  pugi::xml_attribute version = root.attribute("configversion");
  // The configversion attribute is added when absent and always overwritten before saving.
  if (!version) version = root.append_attribute("configversion");
  version.set_value("2.4.0");
  std::ostringstream stream;
  doc->save(stream, "  ", pugi::format_default, pugi::encoding_utf8);
  out = stream.str();
  // Rebuilding from the saved document makes the published keys match what was written.
  Publish(BuildState(std::move(doc)));
  return S_OK_CODE;
}

int32_t TfrxConfig::Reload() {
  std::string name = FileName();
  return LoadFromFile(name);
}

std::string TfrxConfig::GetValue(std::string_view name) const {
  const State& state = Snapshot();
  auto it = state.lines.find(LowerKey(name).view());
  // A missing key and an empty value both give an empty string.
  return it == state.lines.end() ? std::string() : it->second.value;
}

int64_t TfrxConfig::GetNumber(std::string_view name) const {
  std::string value = GetValue(name);
  if (value.empty()) return 0;
  const char* first = value.data();
  const char* last = first + value.size();
  // A single leading '+' is skipped because from_chars rejects it: "+42" gives 42, while "+-5"
  // keeps its '+' and fails.
  if (*first == '+' && value.size() > 1 && first[1] != '-') ++first;
  int64_t result = 0;
  auto [ptr, ec] = std::from_chars(first, last, result, 10);
  // Trailing text ("42x"), blanks (" 42") or a value beyond int64_t (result_out_of_range) all
  // throw.
  if (ec != std::errc() || ptr != last) throw ConversionError(LowerAscii(name), value);
  return result;
}

int64_t TfrxConfig::GetNumberOr(std::string_view name, int64_t fallback) const {
  try {
    // GetNumber also maps empty to 0, but here empty is tested first so it yields fallback.
    return GetValue(name).empty() ? fallback : GetNumber(name);
  } catch (const ConversionError&) {
    return fallback;
  }
}

// Case-sensitive: "Yes" or "true" give false.
bool TfrxConfig::GetBool(std::string_view name) const { return GetValue(name) == "yes"; }

std::string TfrxConfig::CheckValue(std::string_view name, const std::string& current) const {
  std::string value = GetValue(name);
  return value.empty() ? current : value;
}

void TfrxConfig::SetValue(std::string_view name, const std::string& value) {
  std::lock_guard guard(lock_);
  std::shared_ptr<State> state = CopyState();
  auto it = state->lines.find(LowerKey(name).view());
  // Unknown keys publish nothing.
  if (it == state->lines.end()) return;
  it->second.value = value;
  pugi::xml_node e = it->second.element;
  // Keys built from name attributes have non-set elements, so only their map value changes.
  if (e && std::string_view(e.name()) == "set") {
    pugi::xml_attribute v = e.attribute("value");
    if (!v) v = e.append_attribute("value");
    v.set_value(value.c_str());
  }
  Publish(std::move(state));
}

void TfrxConfig::SetBool(std::string_view name, bool value) { SetValue(name, value ? "yes" : "no"); }

void TfrxConfig::Clear() {
  std::lock_guard guard(lock_);
  std::shared_ptr<State> state = CopyState();
  // Only the key map is emptied; the document stays, and SaveToStream rebuilds the keys from it.
  state->lines.clear();
  Publish(std::move(state));
}

int TfrxConfig::Count() const {
  return static_cast<int>(Snapshot().lines.size());
}

bool TfrxConfig::ConfigListToFile(const std::string& file_name) const {
  std::string utf8;
  std::vector<std::pair<std::string, std::string>> sorted;
  for (const auto& [key, item] : Snapshot().lines) sorted.emplace_back(key, item.value);
  // Pairs sort by key first, which the map keys make unique.
  std::sort(sorted.begin(), sorted.end());
  for (const auto& [key, value] : sorted) utf8 += key + " = " + value + "\r\n";
  // UTF-8 → UTF-16LE code units.
  std::string out;
  out.reserve(utf8.size() * 2);
  auto put = [&out](uint32_t unit) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>((unit >> 8) & 0xFF));
  };
  // Decodes UTF-8 by hand: a lead byte whose continuation bytes run past the end is emitted as its
  // own value. Example: "é" is C3 A9, giving (0x03 << 6) | 0x29 = 0xE9, written as E9 00.
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    uint32_t cp = c;
    size_t len = 1;
    if (c >= 0xF0 && i + 3 < utf8.size()) {
      cp = ((c & 0x07u) << 18) | ((utf8[i + 1] & 0x3Fu) << 12) | ((utf8[i + 2] & 0x3Fu) << 6) | (utf8[i + 3] & 0x3Fu);
      len = 4;
    } else if (c >= 0xE0 && i + 2 < utf8.size()) {
      cp = ((c & 0x0Fu) << 12) | ((utf8[i + 1] & 0x3Fu) << 6) | (utf8[i + 2] & 0x3Fu);
      len = 3;
    } else if (c >= 0xC0 && i + 1 < utf8.size()) {
      cp = ((c & 0x1Fu) << 6) | (utf8[i + 1] & 0x3Fu);
      len = 2;
    }
    // Code points above the 16-bit range become a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
    // giving 0xD83D and 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      put(0xD800 + (cp >> 10));
      put(0xDC00 + (cp & 0x3FF));
    } else {
      put(cp);
    }
    i += len;
  }
  return WriteWholeFile(file_name, out);
}

std::string TfrxConfig::ConfigFolder() const {
  std::lock_guard guard(lock_);
  return config_folder_;
}

void TfrxConfig::SetConfigFolder(const std::string& folder) {
  std::lock_guard guard(lock_);
  config_folder_ = folder;
}

std::string TfrxConfig::FileName() const {
  std::lock_guard guard(lock_);
  return file_name_;
}

// A function-local static, built on first call; C++ makes that initialisation thread-safe.
TfrxConfig& GlobalConfig() {
  static TfrxConfig config;
  return config;
}

namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

// Base without its last folder component: "/a/b/" and "/a/b" both give "/a/".
std::string ParentOf(std::string_view base) {
  size_t end = base.size();
  // A trailing separator is stepped over first so that the last folder name, not an empty one, is
  // removed.
  if (end > 0 && IsSep(base[end - 1])) --end;
  size_t i = end;
  while (i > 0 && !IsSep(base[i - 1])) --i;
  if (i <= 1) return std::string(base);  // no separator after the first character
  return std::string(base.substr(0, i));
}

// Replaces %NAME% with the environment variable's value; unset names and an empty "%%" are copied
// literally, one character at a time.
std::string ExpandEnvironment(std::string_view path) {
  std::string out;
  size_t i = 0;
  while (i < path.size()) {
    if (path[i] == '%') {
      size_t close = path.find('%', i + 1);
      if (close != std::string_view::npos && close > i + 1) {
        std::string name(path.substr(i + 1, close - i - 1));
        if (const char* value = std::getenv(name.c_str())) {
          out += value;
          i = close + 1;
          continue;
        }
      }
    }
    out.push_back(path[i++]);
  }
  return out;
}

}  // namespace

// "./x" and ".\x" append to base, "../x" to base's parent; other relative paths are simply
// prefixed with base.
std::string ResolvePath(std::string_view path, std::string_view base) {
  if (path.size() >= 2 && path[0] == '.' && IsSep(path[1]))
    return Slashes(std::string(base) + std::string(path.substr(2)));
  if (path.size() >= 3 && path[0] == '.' && path[1] == '.' && IsSep(path[2]))
    return Slashes(ParentOf(base) + std::string(path.substr(3)));
  // Only a path that starts with '%' has variables expanded.
  std::string result = !path.empty() && path[0] == '%' ? ExpandEnvironment(path) : std::string(path);
  // Absolute means a leading separator or a drive letter such as "C:"; those ignore base.
  const bool absolute = (!result.empty() && IsSep(result[0])) || (result.size() >= 2 && result[1] == ':');
  if (!absolute) result = std::string(base) + result;
  return Slashes(std::move(result));
}

// An empty path stays empty instead of becoming "/".
std::string FolderPath(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

// An unset rootpath resolves to the configuration folder itself.
std::string HttpRootPath(const TfrxConfig& config) {
  return FolderPath(ResolvePath(config.GetValue("server.http.rootpath"), config.ConfigFolder()));
}

}  // namespace rs
