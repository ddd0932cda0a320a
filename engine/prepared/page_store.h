// The serialized pages of a prepared report, in memory up to a limit and in a temporary file
// beyond it, so that a long report costs bounded memory (EngineOptions.UseFileCache and
// MaxMemSize). The file is removed from its folder as soon as it is made: it disappears with
// the store, or with the process if that ends first.
//
// A store belongs to one thread at a time. Copies are independent: a copy reads the pages of the
// original's file into its own memory and file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rs::engine {

class PageStore {
 public:
  PageStore() = default;
  ~PageStore();
  PageStore(const PageStore& other);
  PageStore& operator=(const PageStore& other);
  PageStore(PageStore&& other) noexcept;
  PageStore& operator=(PageStore&& other) noexcept;

  // Pages added after this go to a temporary file in folder (the system's temporary folder when
  // empty) once the pages in memory take more than bytes; 0: no limit. Pages already stored stay
  // where they are.
  void SetMemoryLimit(size_t bytes, std::string folder);
  size_t MemoryLimit() const { return limit_; }

  size_t Count() const { return slots_.size(); }
  // Raise ReportError when the temporary file cannot be made, written or read.
  void Add(std::string xml);
  void Replace(size_t index, std::string xml);  // index < Count()
  std::string Get(size_t index) const;          // index < Count()
  // The same page without a copy of one held in memory: a view of it, or of buffer, into which a
  // page in the file is read (its capacity is kept from page to page). Valid until the store or
  // buffer changes.
  std::string_view View(size_t index, std::string& buffer) const;
  void Clear();

  size_t MemoryBytes() const { return memory_bytes_; }  // page text held in memory
  size_t FilePages() const;                            // pages held in the file

 private:
  struct Slot {
    std::string xml;      // the page, when in memory
    int64_t offset = -1;  // where it starts in the file, when there
    size_t length = 0;
  };
  void Store(Slot& slot, std::string xml);
  void ReadBack(size_t index, char* to) const;
  void OpenFile();
  void CloseFile();

  std::vector<Slot> slots_;
  size_t memory_bytes_ = 0;
  size_t limit_ = 0;
  std::string folder_;
  int fd_ = -1;
  int64_t file_end_ = 0;
};

}  // namespace rs::engine
