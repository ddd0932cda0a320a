// Writes a compound document (OLE structured storage, [MS-CFB] version 3): named streams under
// the root storage, as Excel 97-2003 workbooks and the document property streams need them.
// Layout in compound_file_layout.h.
//
// Streams of 4,096 bytes and more take whole 512-byte sectors; smaller ones share the mini
// stream in 64-byte mini sectors. The file is laid out from the stream sizes before anything is
// written, so a large stream is copied straight from its source to the output in one pass:
//   header, large streams, mini stream, mini FAT, directory, FAT, DIFAT sectors.
// The directory's siblings form a valid red-black tree in the format's name order. The output
// holds no time stamps: the same streams always give the same bytes.
//
// Not thread-safe; one writer per document.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace rs {

class CompoundFileWriter {
 public:
  // A stream's bytes are handed over in chunks through the sink, in order.
  using ChunkSink = std::function<void(std::string_view)>;
  using Source = std::function<void(const ChunkSink&)>;

  // Adds a stream under the root. `name` is UTF-8, at most 31 UTF-16 code units, without "/",
  // "\", ":" or "!", and unique without regard to letter case; std::invalid_argument otherwise.
  // `source` must hand over exactly `size` bytes when Write runs (std::logic_error otherwise).
  void AddStream(const std::string& name, std::uint64_t size, Source source);
  void AddStream(const std::string& name, std::string bytes);

  // Writes the whole document. Raises std::length_error when it would not fit the format
  // (a stream of 4 GiB or more).
  void Write(std::ostream& out) const;
  std::string ToBytes() const;

 private:
  struct Stream {
    std::u16string name;
    std::uint64_t size;
    Source source;
  };
  std::vector<Stream> streams_;
};

}  // namespace rs
