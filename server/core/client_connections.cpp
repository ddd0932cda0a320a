/*
 * Counts open connections per client address under one mutex. Take raises an address's count and
 * returns a move-only slot holding a shared pointer back to the registry. Destroying or
 * overwriting that slot calls Give, which lowers the count and erases the entry at zero.
 */
#include "server/core/client_connections.h"

namespace rs {

TfrxClientSlot& TfrxClientSlot::operator=(TfrxClientSlot&& other) noexcept {
  if (this != &other) {
    // The slot being overwritten gives back its own address first, so assignment never leaves a
    // count raised.
    Release();
    owner_ = std::move(other.owner_);
    address_ = std::move(other.address_);
  }
  return *this;
}

TfrxClientSlot::~TfrxClientSlot() { Release(); }

void TfrxClientSlot::Release() {
  if (owner_) owner_->Give(address_);
  // Once owner_ is null, a later Release (or a moved-from slot's destructor) gives nothing back.
  owner_.reset();
}

std::shared_ptr<TfrxClientConnections> TfrxClientConnections::Create() {
  // The constructor is private and Take relies on shared_from_this, so instances exist only behind
  // a shared_ptr.
  return std::shared_ptr<TfrxClientConnections>(new TfrxClientConnections());
}

TfrxClientConnections::Admission TfrxClientConnections::Take(const std::string& address, int64_t limit) {
  Admission a;
  std::lock_guard<std::mutex> guard(lock_);
  Entry& e = by_address_[address];
  if (limit > 0 && e.open >= limit) {
    // refusing is cleared only when Give erases the entry, so later refusals report first_refusal
    // false.
    a.first_refusal = !e.refusing;
    e.refusing = true;
    return a;
  }
  ++e.open;
  a.admitted = true;
  a.slot = TfrxClientSlot(shared_from_this(), address);
  return a;
}

int64_t TfrxClientConnections::Count(const std::string& address) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = by_address_.find(address);
  return it == by_address_.end() ? 0 : it->second.open;
}

void TfrxClientConnections::Give(const std::string& address) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = by_address_.find(address);
  if (it == by_address_.end()) return;
  // Addresses without open connections are forgotten, so the map holds only current clients.
  if (--it->second.open <= 0) by_address_.erase(it);
}

}  // namespace rs
