// Streaming deflate compression (RFC 1951) in the three framings file formats use: raw (ZIP
// entries), zlib (RFC 1950: PDF Flate streams, prepared reports) and gzip (RFC 1952: HTTP
// answers), with the CRC-32 of the input kept on the way, as ZIP and gzip need it.
//
// Data goes in through Write in pieces of any size and comes out through the sink in pieces of
// at most 64 KiB; the output does not depend on how the input was cut. One stage serves one
// stream on one thread. Errors from zlib raise std::runtime_error.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rs {

enum class DeflateFraming { kRaw, kZlib, kGzip };

struct DeflateOptions {
  DeflateFraming framing = DeflateFraming::kZlib;
  int level = 6;       // 0 (stored) to 9
  int mem_level = 8;   // zlib's memLevel, 1 to 9
  // gzip only: the file name of the header (FNAME; written when not empty, cut at a zero byte).
  std::string gzip_name;

  static DeflateOptions Raw(int level = 6) { return Make(DeflateFraming::kRaw, level); }
  static DeflateOptions Zlib(int level = 6) { return Make(DeflateFraming::kZlib, level); }
  static DeflateOptions Gzip(std::string name = "", int level = 6) {
    DeflateOptions options = Make(DeflateFraming::kGzip, level);
    options.gzip_name = std::move(name);
    return options;
  }
  static DeflateOptions Of(DeflateFraming framing) { return Make(framing, 6); }

 private:
  static DeflateOptions Make(DeflateFraming framing, int level) {
    DeflateOptions options;
    options.framing = framing;
    options.level = level;
    return options;
  }
};

class DeflateStage {
 public:
  using Sink = std::function<void(std::string_view)>;

  DeflateStage(Sink sink, const DeflateOptions& options);
  // Appends the compressed bytes to `out`, which must outlive the stage.
  DeflateStage(std::string& out, const DeflateOptions& options);
  ~DeflateStage();
  DeflateStage(const DeflateStage&) = delete;
  DeflateStage& operator=(const DeflateStage&) = delete;

  void Write(std::string_view data);
  // Ends the stream (with the gzip trailer); further writes are an error.
  void Finish();

  std::uint64_t BytesIn() const { return bytes_in_; }
  std::uint64_t BytesOut() const { return bytes_out_; }
  std::uint32_t Crc() const { return crc_; }

 private:
  void Emit(std::string_view bytes);
  void Run(int flush);

  struct Stream;
  Sink sink_;
  DeflateFraming framing_;
  std::unique_ptr<Stream> stream_;
  std::uint64_t bytes_in_ = 0;
  std::uint64_t bytes_out_ = 0;
  std::uint32_t crc_ = 0;
  bool finished_ = false;
};

// CRC-32 (ISO 3309, as ZIP, gzip and PNG use it) of `data`, continuing from `crc` (0 to start).
std::uint32_t Crc32(std::string_view data, std::uint32_t crc = 0);

// The whole of `data` compressed in one call.
std::string Deflate(std::string_view data, const DeflateOptions& options);

// What Inflate raises for data that is no whole, sound stream; the kind lets readers of file
// formats word their own message.
class InflateError : public std::runtime_error {
 public:
  enum class Kind { kCutShort, kDamaged, kTooLarge };
  InflateError(Kind kind, const char* what) : std::runtime_error(what), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// Inflates a complete stream of the given framing (bytes after its end are not read); raises
// InflateError when it is damaged, cut short, or would inflate past `max_size` bytes, and
// std::runtime_error when zlib cannot start.
std::string Inflate(std::string_view data, DeflateFraming framing, std::size_t max_size = std::string::npos);

}  // namespace rs
