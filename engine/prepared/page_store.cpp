/*
 * Holds each page in a slot: either its text in memory, or an offset and length in one nameless
 * file that is opened when the first page does not fit. Every placement goes through Store, which
 * weighs memory_bytes_ against limit_. Reads go through ReadBack with pread, so calls share no
 * file position. Clear and the destructor close the file, which drops its contents.
 */
#include "engine/prepared/page_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/report_error.h"
#include "platform/file_system.h"

namespace rs::engine {
namespace {

// Reads errno, so it is called right after the failing call.
std::string SystemError() { return std::strerror(errno); }

}  // namespace

PageStore::~PageStore() { CloseFile(); }

// Every page is read out of other and placed again under the copied limit, so the two stores never
// share a descriptor.
PageStore::PageStore(const PageStore& other) : limit_(other.limit_), folder_(other.folder_) {
  for (size_t i = 0; i < other.Count(); ++i) Add(other.Get(i));
}

PageStore& PageStore::operator=(const PageStore& other) {
  if (this == &other) return *this;
  Clear();
  limit_ = other.limit_;
  folder_ = other.folder_;
  for (size_t i = 0; i < other.Count(); ++i) Add(other.Get(i));
  return *this;
}

PageStore::PageStore(PageStore&& other) noexcept { *this = std::move(other); }

PageStore& PageStore::operator=(PageStore&& other) noexcept {
  if (this == &other) return *this;
  // This store's own file is closed before it takes other's descriptor; other then gives that
  // descriptor up, so only one destructor closes it.
  CloseFile();
  slots_ = std::move(other.slots_);
  memory_bytes_ = other.memory_bytes_;
  limit_ = other.limit_;
  folder_ = std::move(other.folder_);
  fd_ = other.fd_;
  file_end_ = other.file_end_;
  other.slots_.clear();
  other.memory_bytes_ = 0;
  other.fd_ = -1;
  other.file_end_ = 0;
  return *this;
}

void PageStore::SetMemoryLimit(size_t bytes, std::string folder) {
  limit_ = bytes;
  folder_ = std::move(folder);
}

size_t PageStore::FilePages() const {
  size_t n = 0;
  for (const Slot& s : slots_) n += s.offset >= 0;
  return n;
}

void PageStore::Add(std::string xml) {
  slots_.emplace_back();
  try {
    Store(slots_.back(), std::move(xml));
  } catch (...) {
    slots_.pop_back();
    throw;
  }
}

void PageStore::Replace(size_t index, std::string xml) {
  Slot& slot = slots_.at(index);
  // A page in the file holds no text here, so this subtracts 0 for it.
  memory_bytes_ -= slot.xml.size();
  slot = Slot{};
  Store(slot, std::move(xml));  // a replaced page in the file is written anew at its end
}

std::string PageStore::Get(size_t index) const {
  const Slot& slot = slots_.at(index);
  if (slot.offset < 0) return slot.xml;
  std::string xml(slot.length, '\0');
  ReadBack(index, xml.data());
  return xml;
}

std::string_view PageStore::View(size_t index, std::string& buffer) const {
  const Slot& slot = slots_.at(index);
  if (slot.offset < 0) return slot.xml;
  buffer.resize(slot.length);
  ReadBack(index, buffer.data());
  return buffer;
}

void PageStore::ReadBack(size_t index, char* to) const {
  const Slot& slot = slots_[index];
  size_t done = 0;
  while (done < slot.length) {
    const ssize_t n = pread(fd_, to + done, slot.length - done, slot.offset + static_cast<int64_t>(done));
    // A return of 0 means the file ends before the page does.
    if (n <= 0) throw ReportError("cannot read prepared page " + std::to_string(index + 1) + " back from the page file: " +
                                  (n == 0 ? std::string("it is cut short") : SystemError()));
    done += static_cast<size_t>(n);
  }
}

void PageStore::Clear() {
  slots_.clear();
  memory_bytes_ = 0;
  CloseFile();
}

void PageStore::Store(Slot& slot, std::string xml) {
  // With limit 100 and 60 bytes held, a 50-byte page goes to the file (110 > 100), but a later
  // 30-byte page still goes to memory (90).
  if (limit_ == 0 || memory_bytes_ + xml.size() <= limit_) {
    memory_bytes_ += xml.size();
    slot.xml = std::move(xml);
    return;
  }
  if (fd_ < 0) OpenFile();
  size_t done = 0;
  while (done < xml.size()) {
    const ssize_t n = pwrite(fd_, xml.data() + done, xml.size() - done, file_end_ + static_cast<int64_t>(done));
    if (n < 0) throw ReportError("cannot write the prepared pages' file: " + SystemError());
    done += static_cast<size_t>(n);
  }
  slot.offset = file_end_;
  slot.length = xml.size();
  file_end_ += static_cast<int64_t>(xml.size());
}

void PageStore::OpenFile() {
  std::string folder;
  fd_ = CreateNamelessFile(folder_, "rs-pages", folder);
  if (fd_ < 0) throw ReportError("cannot create a file for the prepared pages in " + folder + ": " + SystemError());
  file_end_ = 0;
}

void PageStore::CloseFile() {
  // Closing discards the nameless file's pages; the next page that overflows opens a new file from
  // offset 0.
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  file_end_ = 0;
}

}  // namespace rs::engine
