// TfrxHTMLItemQueue: elements of a page wait here and are written in groups, so that building an
// element and writing it do not alternate on the stream for every object.
#pragma once

#include <memory>
#include <ostream>
#include <vector>

#include "exports/html5/html_item.h"

namespace rs::engine {

class TfrxHTMLItemQueue {
 public:
  static constexpr size_t kDefaultCapacity = 10;

  TfrxHTMLItemQueue(std::ostream& out, bool formatted, size_t capacity = kDefaultCapacity);
  ~TfrxHTMLItemQueue();  // writes what is still buffered
  TfrxHTMLItemQueue(const TfrxHTMLItemQueue&) = delete;
  TfrxHTMLItemQueue& operator=(const TfrxHTMLItemQueue&) = delete;

  // Writes out the buffered items in order when the buffer is full, then keeps `item`.
  void Push(std::unique_ptr<TfrxHTMLItem> item);
  void Flush();
  // Raises "Cannot resize a nonempty queue" while items are buffered.
  void Resize(size_t capacity);
  size_t Count() const { return items_.size(); }

 private:
  std::ostream& out_;
  bool formatted_;
  size_t capacity_;
  std::vector<std::unique_ptr<TfrxHTMLItem>> items_;
};

}  // namespace rs::engine
