/*
 * Compresses data in raw, zlib or gzip framing through a zlib deflate stream, and inflates such
 * data back under a size limit. A DeflateStage owns its z_stream through Stream. The constructor
 * starts the stream and emits any gzip header, each Write feeds input through Run, and Finish
 * drains the stream and appends the gzip trailer. Byte counts and the CRC are kept along the way.
 * Deflate wraps one stage for a whole buffer, while Inflate runs its own z_stream and reports
 * failures as InflateError.
 */
#include "platform/bytes/deflate_stage.h"

#include <zlib.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "platform/bytes/byte_order.h"

namespace rs {
namespace {

// This is the size of the stack buffer in Run and Inflate, so it is the most bytes one sink call
// receives.
constexpr size_t kOutChunk = 64 * 1024;
// zlib counts in uInt: larger inputs go in slices.
constexpr size_t kInSlice = size_t{1} << 30;

int WindowBits(DeflateFraming framing) {
  // The gzip header and trailer are written here (zlib's own has no file name field), so gzip
  // runs raw deflate inside them.
  return framing == DeflateFraming::kZlib ? MAX_WBITS : -MAX_WBITS;
}

std::string GzipHeader(const std::string& name) {
  // Magic, deflate, FNAME when named, no time stamp, extra flags (2: strongest), OS Unix.
  std::string header = "\x1f\x8b\x08";
  header += name.empty() ? '\0' : '\x08';
  header.append(4, '\0');
  header += '\x02';
  header += '\x03';
  if (!name.empty()) {
    // The name is cut at its first zero byte, since the field is zero-terminated.
    header.append(name.substr(0, name.find('\0')));
    header += '\0';
  }
  return header;
}

}  // namespace

struct DeflateStage::Stream {
  z_stream zs{};
  bool open = false;
  // open is set only after deflateInit2 succeeds, so a failed start, which throws from the
  // constructor, never calls deflateEnd on an uninitialised stream.
  ~Stream() {
    if (open) deflateEnd(&zs);
  }
};

DeflateStage::DeflateStage(std::string& out, const DeflateOptions& options)
    : DeflateStage([&out](std::string_view bytes) { out.append(bytes); }, options) {}

DeflateStage::DeflateStage(Sink sink, const DeflateOptions& options)
    : sink_(std::move(sink)), framing_(options.framing), stream_(new Stream) {
  if (deflateInit2(&stream_->zs, options.level, Z_DEFLATED, WindowBits(framing_), options.mem_level,
                   Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("cannot start compression");
  stream_->open = true;
  if (framing_ == DeflateFraming::kGzip) Emit(GzipHeader(options.gzip_name));
}

// The destructor is defined here, where Stream is complete, so unique_ptr can delete it.
DeflateStage::~DeflateStage() = default;

void DeflateStage::Emit(std::string_view bytes) {
  // bytes_out_ counts every byte passed to the sink, gzip header and trailer included.
  bytes_out_ += bytes.size();
  sink_(bytes);
}

void DeflateStage::Write(std::string_view data) {
  if (finished_) throw std::logic_error("write after the end of a compressed stream");
  bytes_in_ += data.size();
  // The CRC covers the uncompressed input in every framing; only the gzip trailer writes it, and
  // Crc() exposes it.
  crc_ = Crc32(data, crc_);
  while (!data.empty()) {
    const size_t slice = std::min(data.size(), kInSlice);
    // zlib's next_in is not const, but deflate only reads the input.
    stream_->zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream_->zs.avail_in = static_cast<uInt>(slice);
    // Run returns only once this slice is fully consumed, so the view is no longer needed when the
    // next slice starts.
    Run(Z_NO_FLUSH);
    data.remove_prefix(slice);
  }
}

void DeflateStage::Finish() {
  // Repeated calls do nothing, so the end of the stream and the trailer are written once.
  if (finished_) return;
  stream_->zs.avail_in = 0;
  Run(Z_FINISH);
  finished_ = true;
  if (framing_ == DeflateFraming::kGzip) {
    std::string trailer;
    PutU32(trailer, crc_);
    // The trailer holds the CRC-32, then the input length modulo 2^32.
    PutU32(trailer, static_cast<uint32_t>(bytes_in_ & 0xFFFFFFFFu));
    Emit(trailer);
  }
}

// Deflates what is in the input, passing output on in chunks, until the input is used up (or,
// finishing, the stream is complete).
void DeflateStage::Run(int flush) {
  z_stream& zs = stream_->zs;
  char buffer[kOutChunk];
  while (true) {
    zs.next_out = reinterpret_cast<Bytef*>(buffer);
    zs.avail_out = kOutChunk;
    const int rc = deflate(&zs, flush);
    if (rc == Z_STREAM_ERROR) throw std::runtime_error("compression failed");
    const size_t produced = kOutChunk - zs.avail_out;
    if (produced) Emit(std::string_view(buffer, produced));
    // When finishing, the loop ends only at Z_STREAM_END. Otherwise a pass is done once all input
    // is consumed and deflate left room in the buffer; a full buffer means more output may be
    // pending.
    if (flush == Z_FINISH ? rc == Z_STREAM_END : (zs.avail_in == 0 && zs.avail_out != 0)) return;
  }
}

uint32_t Crc32(std::string_view data, uint32_t crc) {
  uLong value = crc;
  while (!data.empty()) {
    const size_t slice = std::min(data.size(), kInSlice);
    value = crc32(value, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(slice));
    data.remove_prefix(slice);
  }
  return static_cast<uint32_t>(value);
}

std::string Deflate(std::string_view data, const DeflateOptions& options) {
  std::string out;
  DeflateStage stage(out, options);
  stage.Write(data);
  stage.Finish();
  return out;
}

std::string Inflate(std::string_view data, DeflateFraming framing, size_t max_size) {
  z_stream zs{};
  // With 16 + MAX_WBITS, zlib reads and checks the gzip header and trailer itself; negative bits
  // read raw deflate.
  const int bits = framing == DeflateFraming::kRaw ? -MAX_WBITS : framing == DeflateFraming::kGzip ? 16 + MAX_WBITS : MAX_WBITS;
  if (inflateInit2(&zs, bits) != Z_OK) throw std::runtime_error("cannot start decompression");
  std::string out;
  char buffer[kOutChunk];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    // New input is fed only once zlib has used up the previous slice.
    if (zs.avail_in == 0 && !data.empty()) {
      const size_t slice = std::min(data.size(), kInSlice);
      zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
      zs.avail_in = static_cast<uInt>(slice);
      data.remove_prefix(slice);
    }
    zs.next_out = reinterpret_cast<Bytef*>(buffer);
    zs.avail_out = kOutChunk;
    rc = inflate(&zs, Z_NO_FLUSH);
    const size_t produced = kOutChunk - zs.avail_out;
    std::optional<InflateError> fault;
    // Z_BUF_ERROR means no progress this pass. It is a fault only when no input remains; otherwise
    // the next pass feeds more.
    if (rc == Z_BUF_ERROR) {
      if (data.empty()) fault.emplace(InflateError::Kind::kCutShort, "compressed data is cut short");
    } else if (rc != Z_OK && rc != Z_STREAM_END) {
      fault.emplace(InflateError::Kind::kDamaged, "compressed data is damaged");
    }
    // The limit is checked before appending, so out never grows past max_size; the default npos
    // never trips it.
    if (!fault && out.size() + produced > max_size)
      fault.emplace(InflateError::Kind::kTooLarge, "compressed data inflates past its limit");
    if (fault) {
      // The zlib state is released here before the throw, since no destructor owns it.
      inflateEnd(&zs);
      throw *fault;
    }
    out.append(buffer, produced);
  }
  inflateEnd(&zs);
  return out;
}

}  // namespace rs
