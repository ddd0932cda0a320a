// Open connections per client address, so that one address cannot take every descriptor and
// thread of the server (slow clients holding connections open, for instance). A connection holds
// a slot from its acceptance until it is closed, whether it is served, waits for admission or is
// refused and kept.
//
// Thread safety: every member may be called from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace rs {

class TfrxClientConnections;

// One connection's place in its address's count; given back when destroyed.
class TfrxClientSlot {
 public:
  TfrxClientSlot() = default;
  TfrxClientSlot(std::shared_ptr<TfrxClientConnections> owner, std::string address)
      : owner_(std::move(owner)), address_(std::move(address)) {}
  TfrxClientSlot(TfrxClientSlot&& other) noexcept = default;
  TfrxClientSlot& operator=(TfrxClientSlot&& other) noexcept;
  TfrxClientSlot(const TfrxClientSlot&) = delete;
  TfrxClientSlot& operator=(const TfrxClientSlot&) = delete;
  ~TfrxClientSlot();

 private:
  void Release();
  std::shared_ptr<TfrxClientConnections> owner_;
  std::string address_;
};

class TfrxClientConnections : public std::enable_shared_from_this<TfrxClientConnections> {
 public:
  struct Admission {
    bool admitted = false;
    bool first_refusal = false;  // the address has just reached its limit (worth one log line)
    TfrxClientSlot slot;
  };

  static std::shared_ptr<TfrxClientConnections> Create();

  // A slot for one more connection from address, unless it holds limit connections already
  // (limit <= 0: no limit).
  Admission Take(const std::string& address, int64_t limit);
  int64_t Count(const std::string& address) const;

 private:
  friend class TfrxClientSlot;
  TfrxClientConnections() = default;
  void Give(const std::string& address);

  struct Entry {
    int64_t open = 0;
    bool refusing = false;  // a refusal was logged since the address was last below its limit
  };
  mutable std::mutex lock_;
  std::unordered_map<std::string, Entry> by_address_;
};

}  // namespace rs
