// The configuration store: config.xml turned into a flat, case-insensitive dictionary of dotted
// keys (server.http.port, ...). One instance per process, GlobalConfig().
//
// Thread safety: load, save and changes take one re-entrant lock, which keeps writers in order.
// Every change publishes a new immutable key dictionary; readers take no lock on the usual path
// and see either the old or the new settings whole. A key deleted from the file stops applying.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <atomic>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_document;
}  // namespace pugi

namespace rs {

// Result codes of the load and save operations.
constexpr int32_t S_OK_CODE = 0;
constexpr int32_t E_FAIL_CODE = static_cast<int32_t>(0x80004005u);

// A setting that must be a decimal number holds something else.
class ConversionError : public std::runtime_error {
 public:
  ConversionError(const std::string& key, const std::string& value);
  const std::string& key() const { return key_; }

 private:
  std::string key_;
};

class TfrxConfig {
 public:
  TfrxConfig();
  ~TfrxConfig();
  TfrxConfig(const TfrxConfig&) = delete;
  TfrxConfig& operator=(const TfrxConfig&) = delete;

  int32_t LoadFromFile(const std::string& file_name);
  int32_t LoadFromStream(std::string_view xml_text);
  int32_t SaveToFile(const std::string& file_name);
  int32_t SaveToStream(std::string& out);
  int32_t Reload();

  std::string GetValue(std::string_view name) const;
  // Empty → 0; otherwise strict decimal conversion, ConversionError on anything else.
  int64_t GetNumber(std::string_view name) const;
  // For limits read while serving: fallback when the value is empty or not a number, so that a
  // typo neither stops the server nor switches a protection off.
  int64_t GetNumberOr(std::string_view name, int64_t fallback) const;
  // True exactly when the value is "yes".
  bool GetBool(std::string_view name) const;
  std::string CheckValue(std::string_view name, const std::string& current) const;

  // Changes an existing key (and its set element, so a later save writes it); unknown keys are ignored.
  void SetValue(std::string_view name, const std::string& value);
  void SetBool(std::string_view name, bool value);
  void Clear();
  int Count() const;
  // Sorted "key = value" CR LF lines as UTF-16LE without byte-order mark.
  bool ConfigListToFile(const std::string& file_name) const;

  std::string ConfigFolder() const;
  void SetConfigFolder(const std::string& folder);
  std::string FileName() const;
  const std::string& ServerMessage() const { return server_message_; }
  std::vector<std::string>& Errors() { return errors_; }

 private:
  struct State;  // the parsed document with the keys built from it; immutable once published
  static std::shared_ptr<State> BuildState(std::shared_ptr<pugi::xml_document> doc);
  void Publish(std::shared_ptr<State> state);
  const State& Snapshot() const;  // this thread's view of the current state
  std::shared_ptr<State> CopyState() const;

  mutable std::recursive_mutex lock_;  // load, save, changes, folder and file name
  mutable std::mutex state_mutex_;     // state_ itself
  std::shared_ptr<const State> state_;
  std::atomic<uint64_t> generation_{0};
  std::vector<std::string> errors_;
  std::string file_name_;
  std::string config_folder_;
  std::string server_message_;
};

// The process-wide store; exists for the whole life of the process.
TfrxConfig& GlobalConfig();

// The server's path rule: a configured path (Windows or Linux style) against a base folder that
// ends in a separator. "\" and "/" both separate; the result uses "/" only.
std::string ResolvePath(std::string_view path, std::string_view base);

// A folder path that ends in "/" (unless empty), so file names can be appended to it.
std::string FolderPath(std::string path);

// The documents' root folder (`server.http.rootpath`), which also holds the session folders:
// resolved against the configuration folder and ending in "/". The listener and the session
// manager both take it from here, so they name the same session folders.
std::string HttpRootPath(const TfrxConfig& config);

}  // namespace rs
