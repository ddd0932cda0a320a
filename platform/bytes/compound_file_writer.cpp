/*
 * Lays out and writes a compound document from the streams added with AddStream. Write first
 * builds every table in memory from the stream sizes alone: directory entries linked into a
 * red-black tree, a FAT whose sector chains are handed out in the order the bytes are later
 * written, and a mini FAT for streams under the cutoff. Only then is each source called, once,
 * large streams first and small ones after. Their bytes pass through a CountingSink that pads to
 * boundaries and checks each source's length. The header, the tables and the write loop must all
 * follow that one order of sectors.
 */
#include "platform/bytes/compound_file_writer.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "platform/bytes/byte_order.h"
#include "platform/bytes/compound_file_layout.h"
#include "platform/fonts/utf8.h"

namespace rs {
namespace {

using namespace cfb;

// Rounds up, so Ceil(4097, 512) is 9. The result is cut to 32 bits, which stays in range because
// Write refuses streams of 2^32 bytes or more.
std::uint32_t Ceil(std::uint64_t value, std::uint32_t unit) { return static_cast<std::uint32_t>((value + unit - 1) / unit); }

// Only the ASCII letters a to z are upper-cased; every other code unit compares as it stands, so
// names that differ only in the case of other letters count as distinct.
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// The directory's order of sibling names: shorter first, then code unit by code unit upper-cased.
bool NameLess(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return a.size() < b.size();
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return Upper(a[i]) < Upper(b[i]);
  // Names that are equal up to case sort neither way, and AddStream reads that as a duplicate.
  return false;
}

// One directory entry as PutDirEntry writes it. left, right and child are indices into the
// directory vector, or kNoStream when absent. start is a sector id for large streams and a mini
// sector id for small ones.
struct DirEntry {
  std::u16string name;
  std::uint8_t type = kStream;
  std::uint8_t colour = kBlack;
  std::uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
  std::uint32_t start = kEndOfChain;
  std::uint64_t size = 0;
};

// Builds a balanced tree over ids[first, last) (sorted by name) and returns its root. Nodes on
// the last, incomplete level are red and all others black, which keeps every path from the root
// through the same number of black nodes.
std::uint32_t BuildTree(std::vector<DirEntry>& dir, const std::vector<std::uint32_t>& ids, size_t first, size_t last,
                        int depth, int black_depth) {
  if (first >= last) return kNoStream;
  // The middle element becomes the root, so the two halves differ by at most one node. With five
  // sorted names, element 2 is the root, 1 and 4 are its children, and 0 and 3 sit at depth 2.
  // CompleteLevels(5) is 2, so only 0 and 3 are red.
  const size_t mid = first + (last - first) / 2;
  DirEntry& node = dir[ids[mid]];
  node.colour = depth < black_depth ? kBlack : kRed;
  node.left = BuildTree(dir, ids, first, mid, depth + 1, black_depth);
  node.right = BuildTree(dir, ids, mid + 1, last, depth + 1, black_depth);
  return ids[mid];
}

// How many levels of a balanced tree of n nodes are complete.
int CompleteLevels(size_t n) {
  int levels = 0;
  while ((size_t{2} << levels) - 1 <= n) ++levels;
  return levels;
}

// The name goes in as UTF-16 code units padded with zeros. Its recorded length is in bytes and
// counts a terminating zero, so the ten units of "Root Entry" give 22 and an empty name gives 0.
// Resizing to the layout's offsets puts every later field in place whatever the name's length.
void PutDirEntry(std::string& out, const DirEntry& e) {
  const size_t start = out.size();
  for (char16_t c : e.name) PutU16(out, c);
  out.resize(start + kDirNameLength, '\0');
  PutU16(out, e.name.empty() ? 0 : static_cast<std::uint16_t>((e.name.size() + 1) * 2));
  PutU8(out, e.type);
  PutU8(out, e.colour);
  PutU32(out, e.left);
  PutU32(out, e.right);
  PutU32(out, e.child);
  out.resize(start + kDirStartSector, '\0');  // class id, state bits, times
  PutU32(out, e.start);
  PutU64(out, e.size);
}

// Writes chunks to the output and counts them, so a source that hands over the wrong number of
// bytes is caught before the file's layout breaks.
class CountingSink {
 public:
  explicit CountingSink(std::ostream& out) : out_(out) {}
  void Put(std::string_view bytes) {
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    count_ += bytes.size();
  }
  void Pad(std::uint32_t unit) {
    static const std::string kZeros(kSectorSize, '\0');
    // count_ covers every byte since the sink's first Put, header included, so boundaries are
    // measured from there. unit may be at most kSectorSize, the length of the zero buffer.
    const std::uint64_t rest = count_ % unit;
    if (rest) Put(std::string_view(kZeros).substr(0, unit - rest));
  }
  std::uint64_t Count() const { return count_; }

 private:
  std::ostream& out_;
  std::uint64_t count_ = 0;
};

// The size is checked only after the source has run, so on a mismatch its bytes are already in the
// output and the document is left incomplete when the logic_error propagates.
void CopyStream(CountingSink& sink, const CompoundFileWriter::Source& source, std::uint64_t size) {
  const std::uint64_t before = sink.Count();
  source([&sink](std::string_view chunk) { sink.Put(chunk); });
  if (sink.Count() - before != size) throw std::logic_error("compound document stream source gave the wrong size");
}

}  // namespace

// Names are checked in UTF-16, the form the directory stores. The duplicate test uses NameLess's
// equivalence, the same order the tree is sorted by. The size is kept as given and is checked
// against the format's limit only in Write.
void CompoundFileWriter::AddStream(const std::string& name, std::uint64_t size, Source source) {
  std::u16string wide = Utf8ToUtf16(name);
  if (wide.empty() || wide.size() > kMaxNameChars)
    throw std::invalid_argument("compound document stream name must have 1 to 31 characters: " + name);
  if (wide.find_first_of(u"/\\:!") != std::u16string::npos)
    throw std::invalid_argument("compound document stream name holds a reserved character: " + name);
  for (const Stream& s : streams_)
    if (!NameLess(s.name, wide) && !NameLess(wide, s.name))
      throw std::invalid_argument("compound document stream name used twice: " + name);
  streams_.push_back({std::move(wide), size, std::move(source)});
}

void CompoundFileWriter::AddStream(const std::string& name, std::string bytes) {
  // The bytes sit behind a shared_ptr, so copying the Source copies no bytes. Each call hands over
  // the whole buffer as one chunk.
  auto shared = std::make_shared<std::string>(std::move(bytes));
  const std::uint64_t size = shared->size();
  AddStream(name, size, [shared](const ChunkSink& sink) { sink(*shared); });
}

std::string CompoundFileWriter::ToBytes() const {
  std::ostringstream out;
  Write(out);
  // Under C++20, moving out of the ostringstream takes its buffer rather than copying the whole
  // document.
  return std::move(out).str();
}

void CompoundFileWriter::Write(std::ostream& out) const {
  // Directory: the root, then one entry per stream in the order added.
  std::vector<DirEntry> dir(1 + streams_.size());
  // Entry 0 is the root storage, and stream i becomes entry i + 1. That is the id the tree links
  // and the root's child refer to.
  dir[0].name = u"Root Entry";
  dir[0].type = kRootStorage;
  std::vector<std::uint32_t> ids;
  for (size_t i = 0; i < streams_.size(); ++i) {
    // Sector counts, Ceil and chain ids work in 32 bits, so a stream this large is refused before
    // anything is written.
    if (streams_[i].size >= (std::uint64_t{1} << 32)) throw std::length_error("compound document stream too large");
    dir[i + 1].name = streams_[i].name;
    dir[i + 1].size = streams_[i].size;
    ids.push_back(static_cast<std::uint32_t>(i + 1));
  }
  // Sorting ids rather than entries keeps each stream at entry i + 1 while BuildTree sees the
  // names in directory order.
  std::sort(ids.begin(), ids.end(), [&dir](std::uint32_t a, std::uint32_t b) { return NameLess(dir[a].name, dir[b].name); });
  dir[0].child = BuildTree(dir, ids, 0, ids.size(), 0, CompleteLevels(ids.size()));

  // Sectors in file order: large streams, mini stream, mini FAT, directory, FAT, DIFAT.
  std::vector<std::uint32_t> fat;
  // Appends count consecutive sectors at the FAT's end, each pointing to the next and the last
  // ending the chain, and returns the first id. With three entries already present, chain(2)
  // appends 4 and kEndOfChain and returns 3. chain(0) appends nothing and returns kEndOfChain.
  auto chain = [&fat](std::uint32_t count) {
    const std::uint32_t first = static_cast<std::uint32_t>(fat.size());
    for (std::uint32_t i = 0; i < count; ++i) fat.push_back(i + 1 == count ? kEndOfChain : first + i + 1);
    return count ? first : kEndOfChain;
  };
  std::vector<std::uint32_t> mini_fat;
  for (size_t i = 0; i < streams_.size(); ++i) {
    // Large streams take the first sectors in the order added, which matches the first write loop.
    // With 512-byte sectors, a 5,000-byte stream takes 10.
    if (streams_[i].size >= kMiniStreamCutoff) dir[i + 1].start = chain(Ceil(streams_[i].size, kSectorSize));
  }
  for (size_t i = 0; i < streams_.size(); ++i) {
    // Empty streams get no space and keep start kEndOfChain. Every other small stream gets a
    // contiguous run of mini sectors, which is why each is later padded to a whole mini sector.
    // For example, 100 bytes take 2 mini sectors of 64 bytes.
    if (streams_[i].size >= kMiniStreamCutoff || streams_[i].size == 0) continue;
    const std::uint32_t count = Ceil(streams_[i].size, kMiniSectorSize);
    dir[i + 1].start = static_cast<std::uint32_t>(mini_fat.size());
    for (std::uint32_t k = 0; k < count; ++k)
      mini_fat.push_back(k + 1 == count ? kEndOfChain : static_cast<std::uint32_t>(mini_fat.size()) + 1);
  }
  // The mini stream holds all small streams' mini sectors back to back. The root entry records its
  // size and first sector, which is kEndOfChain with size 0 when there are no small streams.
  const std::uint64_t mini_stream_size = std::uint64_t{mini_fat.size()} * kMiniSectorSize;
  dir[0].size = mini_stream_size;
  dir[0].start = chain(Ceil(mini_stream_size, kSectorSize));
  // Each mini FAT id takes four bytes, and the total is rounded up to whole sectors.
  const std::uint32_t mini_fat_sectors = Ceil(mini_fat.size() * 4, kSectorSize);
  const std::uint32_t first_mini_fat = chain(mini_fat_sectors);
  // The directory sectors hold the root and every stream, with padding added later that fills out
  // the last sector with unused entries.
  const std::uint32_t first_dir = chain(Ceil(dir.size(), kDirEntriesPerSector));

  // FAT sectors cover every sector, themselves and the DIFAT sectors included.
  const std::uint32_t used = static_cast<std::uint32_t>(fat.size());
  std::uint32_t fat_sectors = 1, difat_sectors = 0;
  for (;;) {
    // Adding a FAT sector can raise the count again, hence the loop. DIFAT sectors are needed only
    // once the FAT outgrows the header's list. With 300 used sectors and 128 ids per sector, 1 and
    // 2 FAT sectors fall short (128 < 301, 256 < 302), and 3 suffice (384 >= 303).
    difat_sectors = fat_sectors > kHeaderDifatEntries ? Ceil(fat_sectors - kHeaderDifatEntries, kDifatIdsPerSector) : 0;
    if (std::uint64_t{fat_sectors} * kIdsPerSector >= std::uint64_t{used} + fat_sectors + difat_sectors) break;
    ++fat_sectors;
  }
  // FAT sectors come after all others, followed by any DIFAT sectors, matching the end of the
  // table buffer written below.
  const std::uint32_t first_fat = used;
  for (std::uint32_t i = 0; i < fat_sectors; ++i) fat.push_back(kFatSector);
  const std::uint32_t first_difat = difat_sectors ? static_cast<std::uint32_t>(fat.size()) : kEndOfChain;
  for (std::uint32_t i = 0; i < difat_sectors; ++i) fat.push_back(kDifatSector);
  // Free ids pad the FAT to whole sectors, as it is written sector by sector.
  fat.resize(std::size_t{fat_sectors} * kIdsPerSector, kFreeSector);

  // Header.
  std::string header;
  // Fields are placed by resizing to the layout's offsets, which leaves zeros between them.
  header.append(reinterpret_cast<const char*>(kSignature), sizeof kSignature);
  header.resize(kHdrMinorVersion, '\0');
  PutU16(header, kMinorVersion);
  PutU16(header, kMajorVersion);
  PutU16(header, kByteOrderMark);
  PutU16(header, kSectorShift);
  PutU16(header, kMiniSectorShift);
  header.resize(kHdrDirectorySectors, '\0');
  // The number of directory sectors is written as zero, as version 3 of the format requires.
  PutU32(header, 0);
  PutU32(header, fat_sectors);
  PutU32(header, first_dir);
  // The transaction signature is left at zero.
  PutU32(header, 0);
  PutU32(header, kMiniStreamCutoff);
  PutU32(header, mini_fat_sectors ? first_mini_fat : kEndOfChain);
  PutU32(header, mini_fat_sectors);
  PutU32(header, first_difat);
  PutU32(header, difat_sectors);
  // The header lists the first FAT sectors itself. Any FAT sectors beyond its kHeaderDifatEntries
  // slots are listed in the DIFAT sectors written last.
  for (std::uint32_t i = 0; i < kHeaderDifatEntries; ++i) PutU32(header, i < fat_sectors ? first_fat + i : kFreeSector);

  CountingSink sink(out);
  sink.Put(header);
  for (const Stream& s : streams_) {
    if (s.size < kMiniStreamCutoff) continue;
    CopyStream(sink, s.source, s.size);
    sink.Pad(kSectorSize);
  }
  for (const Stream& s : streams_) {
    // Small streams go out in the order their mini sectors were assigned, forming the mini stream.
    if (s.size >= kMiniStreamCutoff || s.size == 0) continue;
    CopyStream(sink, s.source, s.size);
    sink.Pad(kMiniSectorSize);
  }
  // This completes the mini stream's last sector before the tables begin.
  sink.Pad(kSectorSize);
  // The mini FAT, directory, FAT and DIFAT go out through one buffer, in the order their sectors
  // were chained.
  std::string table;
  for (std::uint32_t id : mini_fat) PutU32(table, id);
  // The rest of the mini FAT's last sector is filled with 0xFF bytes.
  table.resize(std::size_t{mini_fat_sectors} * kSectorSize, '\xFF');
  for (const DirEntry& e : dir) PutDirEntry(table, e);
  DirEntry unused;
  unused.type = kUnused;
  unused.colour = kRed;
  unused.start = 0;
  while ((table.size() - std::size_t{mini_fat_sectors} * kSectorSize) % kSectorSize) PutDirEntry(table, unused);
  for (std::uint32_t id : fat) PutU32(table, id);
  for (std::uint32_t d = 0; d < difat_sectors; ++d) {
    for (std::uint32_t k = 0; k < kDifatIdsPerSector; ++k) {
      // DIFAT sector d continues the list of FAT sector ids where the header and earlier DIFAT
      // sectors stopped. Its last id points to the next DIFAT sector or ends the chain.
      const std::uint32_t index = kHeaderDifatEntries + d * kDifatIdsPerSector + k;
      PutU32(table, index < fat_sectors ? first_fat + index : kFreeSector);
    }
    PutU32(table, d + 1 < difat_sectors ? first_difat + d + 1 : kEndOfChain);
  }
  sink.Put(table);
  // Stream errors are checked once, after all bytes have been handed over.
  if (!out) throw std::runtime_error("compound document could not be written");
}

}  // namespace rs
