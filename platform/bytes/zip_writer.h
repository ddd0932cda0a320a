// ZIP archives (the PKWARE application note's format without ZIP64), written front to back into
// any output stream: the OpenDocument packages, and any other format that is a ZIP of parts.
//
//   ZipWriter zip(out);
//   zip.Add("mimetype", "application/vnd.oasis.opendocument.text", ZipMethod::kStored);
//   zip.Begin("content.xml");        // deflated, written in pieces
//   zip.Write(part);
//   zip.Write(more);
//   zip.End();
//   zip.Finish();                    // the central directory
//
// Entries go into the archive in the order they are added. Each local header carries the CRC-32
// and both sizes (no data descriptors), so a reader that streams the archive knows everything
// before the data; that is why an entry's compressed bytes are held in memory until End. Deflate
// is zlib's, in raw framing (deflate_stage.h). Every entry carries the same fixed time stamp,
// so the same contents always give the same archive.
//
// Errors (a second entry of a name, an entry or archive past the format's 4 GiB or 65,535-entry
// limits, calls out of order, an output stream that fails) raise ZipError. One writer per
// archive, on one thread.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rs {

class DeflateStage;

class ZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class ZipMethod : std::uint16_t { kStored = 0, kDeflated = 8 };

// The time stamp of every entry, as MS-DOS date and time: 1980-01-01 00:00:00, the earliest one
// the format can hold.
constexpr std::uint16_t kZipFixedDosTime = 0;
constexpr std::uint16_t kZipFixedDosDate = (0 << 9) | (1 << 5) | 1;

class ZipWriter {
 public:
  // `level`: zlib's compression level for deflated entries (1 to 9).
  explicit ZipWriter(std::ostream& out, int level = 6);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // One whole entry. Data of 128 bytes or less is always stored: deflate would only add to it.
  void Add(std::string_view name, std::string_view data, ZipMethod method = ZipMethod::kDeflated);

  // An entry written in pieces: Begin, any number of Write, End.
  void Begin(std::string_view name, ZipMethod method = ZipMethod::kDeflated);
  void Write(std::string_view data);
  void End();

  // Writes the central directory; nothing can be added afterwards.
  void Finish();

  size_t EntryCount() const { return entries_.size(); }

 private:
  struct Entry {
    std::string name;
    ZipMethod method;
    std::uint32_t crc = 0;
    std::uint64_t compressed = 0, uncompressed = 0;
    std::uint64_t offset = 0;
  };
  void CheckName(std::string_view name);
  void WriteEntry(Entry entry, std::string_view data);
  void Put(std::string_view bytes);

  std::ostream& out_;
  int level_;
  std::uint64_t written_ = 0;
  std::vector<Entry> entries_;
  std::set<std::string, std::less<>> names_;
  // The entry being written in pieces.
  bool open_ = false;
  Entry current_;
  std::string buffer_;  // its stored or compressed bytes
  std::unique_ptr<DeflateStage> stage_;
  bool finished_ = false;
};

}  // namespace rs
