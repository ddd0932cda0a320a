/*
 * Buffers elements and writes them to the stream in push order. Push flushes first when the buffer
 * already holds capacity items, so it never holds more than that. A capacity of 0 is raised to 1,
 * and the destructor writes whatever remains while swallowing any exception.
 */
#include "exports/html5/html_item_queue.h"

#include "engine/report_error.h"

namespace rs::engine {

TfrxHTMLItemQueue::TfrxHTMLItemQueue(std::ostream& out, bool formatted, size_t capacity)
    : out_(out), formatted_(formatted), capacity_(capacity == 0 ? 1 : capacity) {
  items_.reserve(capacity_);
}

TfrxHTMLItemQueue::~TfrxHTMLItemQueue() {
  try {
    Flush();
  } catch (...) {
    // A stream that fails now reports its failure when it is released.
  }
}

void TfrxHTMLItemQueue::Push(std::unique_ptr<TfrxHTMLItem> item) {
  if (items_.size() >= capacity_) Flush();
  items_.push_back(std::move(item));
}

void TfrxHTMLItemQueue::Flush() {
  for (const auto& item : items_) item->Save(out_, formatted_);
  items_.clear();
}

void TfrxHTMLItemQueue::Resize(size_t capacity) {
  if (!items_.empty()) throw ReportError("Cannot resize a nonempty queue");
  capacity_ = capacity == 0 ? 1 : capacity;
  items_.reserve(capacity_);
}

}  // namespace rs::engine
