// The FP3 container: a fixed header, then the zlib-compressed UTF-8 XML of a prepared report.
// Layout (little-endian): 8-byte signature "RSFP3\r\n\x1a", uint32 version, uint32 flags (0),
// uint64 length of the XML, uint32 CRC-32 of the XML, then the zlib stream. See docs/FP3.md.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace rs {
class DeflateStage;
}

namespace rs::engine {

constexpr unsigned kFp3Version = 1;
// The deflate level of the XML. Level 1 compresses this XML (long runs of repeated tags) about
// twice as fast as level 6, for files about 40 % larger; any level reads back the same.
constexpr int kFp3DeflateLevel = 1;

// Writes the container while the XML comes piece by piece (a prepared report page by page), so
// the whole XML is never held in memory: the length and CRC-32 go into the header at Finish.
// The bytes do not depend on how the XML is cut into pieces.
class Fp3Writer {
 public:
  using Sink = std::function<void(std::string_view)>;
  explicit Fp3Writer(std::string& out);  // appends the container to out, which must outlive the writer
  // Hands the container to sink as it is made (a file written as it comes), beginning with a
  // header whose length and CRC-32 are still zero: after Finish, Header() is the one to put there.
  explicit Fp3Writer(Sink sink);
  ~Fp3Writer();
  Fp3Writer(const Fp3Writer&) = delete;
  Fp3Writer& operator=(const Fp3Writer&) = delete;

  void Add(std::string_view xml);  // raises ReportError when compression fails
  void Finish();                   // completes the stream and the header; nothing may follow
  std::string Header() const;      // the complete header, once finished

 private:
  void Start(const Sink& sink);

  std::string* out_ = nullptr;  // or the container goes only to the sink
  size_t header_at_ = 0;
  std::unique_ptr<DeflateStage> deflate_;  // keeps the length and CRC-32 of the XML too
};

std::string EncodeFp3(std::string_view xml);
// The XML inside; raises ReportError naming the fault for foreign, truncated, damaged or newer data.
std::string DecodeFp3(std::string_view bytes);
// The same, the XML handed to sink a piece at a time as it inflates, so that it is never whole in
// memory. The content is checked at the end: a damaged one raises ReportError after some pieces.
void DecodeFp3(std::string_view bytes, const std::function<void(std::string_view)>& sink);

}  // namespace rs::engine
