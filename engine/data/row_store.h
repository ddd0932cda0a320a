// The rows of a dataset, compactly: each row is encoded into the buffer of its block (a tag byte
// and the value's bytes per field, no per-value objects), and blocks beyond a memory limit go to a
// temporary file, as the prepared pages do (EngineOptions.UseFileCache, MaxMemSize, TempDir).
// The file is removed from its folder as soon as it is made. Reading a row of a block in the file
// brings that block back into a small cache, so walking the rows in order, with a look one row
// ahead, reads each block once per pass.
//
// A store belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/value.h"
#include "platform/database_connection.h"

namespace rs::engine {

class RowStore {
 public:
  RowStore() = default;
  ~RowStore();
  RowStore(const RowStore&) = delete;
  RowStore& operator=(const RowStore&) = delete;

  // Blocks completed after this go to a temporary file in folder (the system's temporary folder
  // when empty) once the blocks in memory take more than bytes; 0: no limit.
  void SetMemoryLimit(size_t bytes, std::string folder);

  // Raise ReportError when the temporary file cannot be made or written.
  void Append(const std::vector<Value>& row);
  void Append(const std::vector<db::DbValue>& row);
  void Clear();

  size_t Count() const { return count_; }
  // The value in column `column` of row `row`; null for a column the row does not have.
  // row < Count(). Raises ReportError when the file cannot be read back.
  Value Get(size_t row, size_t column) const;

  size_t MemoryBytes() const { return memory_bytes_; }  // encoded rows held in memory
  size_t FileBlocks() const;                           // blocks held in the file

 private:
  struct Block {
    size_t first_row = 0;
    std::string data;             // the rows, one after the other, when in memory
    std::vector<uint32_t> starts;  // where each row starts in data
    int64_t offset = -1;          // where the block is in the file, when there
    size_t data_length = 0;
    size_t rows = 0;
  };
  struct Loaded {
    size_t block = SIZE_MAX;
    std::string data;
    std::vector<uint32_t> starts;
  };

  void BeginRow();
  void EndRow();
  void Seal();
  void Spill(Block& block);
  const Loaded& Load(size_t index) const;
  void OpenFile();
  void CloseFile();

  std::vector<Block> blocks_;
  size_t count_ = 0;
  size_t memory_bytes_ = 0;
  size_t limit_ = 0;
  std::string folder_;
  int fd_ = -1;
  int64_t file_end_ = 0;
  mutable Loaded loaded_[2];  // blocks read back from the file, the latest first
};

}  // namespace rs::engine
