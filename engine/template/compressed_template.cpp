/*
 * Turns the bytes of a template file into its text: gzip data, recognised by its first two bytes
 * 1F 8B, is inflated, and anything else is returned as it is. Inflation runs in 64 KiB output
 * chunks under a size cap, accepts concatenated gzip members and raises ReportError for data that
 * is cut short, damaged or followed by anything but another member.
 */
#include "engine/template/compressed_template.h"

#include <zlib.h>

#include "engine/report_error.h"

namespace rs::engine {

bool IsGzipCompressed(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f && static_cast<unsigned char>(bytes[1]) == 0x8b;
}

std::string TemplateText(std::string bytes, const std::string& source_name, size_t max_size) {
  if (!IsGzipCompressed(bytes)) return bytes;
  z_stream zs{};
  // 16 + MAX_WBITS makes zlib expect a gzip header and trailer.
  if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) throw ReportError(source_name + ": cannot start decompression");
  // inflateEnd runs on every way out, including the throws below.
  struct End {
    z_stream& zs;
    ~End() { inflateEnd(&zs); }
  } end{zs};
  std::string out;
  char buffer[64 * 1024];
  size_t offset = 0;
  for (;;) {
    // zlib counts in 32 bits: feed the input in slices.
    if (zs.avail_in == 0 && offset < bytes.size()) {
      // avail_in is 32-bit, so the input goes in slices of at most 1 GiB.
      const size_t slice = std::min<size_t>(bytes.size() - offset, 1u << 30);
      zs.next_in = reinterpret_cast<Bytef*>(bytes.data() + offset);
      zs.avail_in = static_cast<uInt>(slice);
      offset += slice;
    }
    zs.next_out = reinterpret_cast<Bytef*>(buffer);
    zs.avail_out = sizeof buffer;
    const int rc = inflate(&zs, Z_NO_FLUSH);
    const size_t produced = sizeof buffer - zs.avail_out;
    // Checked before appending, so out never grows past max_size; the message gives the cap in
    // whole MiB.
    if (out.size() + produced > max_size)
      throw ReportError(source_name + ": the compressed template inflates past " + std::to_string(max_size >> 20) + " MiB");
    out.append(buffer, produced);
    if (rc == Z_STREAM_END) {
      // Another member may follow (gzip files may be concatenated); trailing zero bytes may not.
      if (zs.avail_in == 0 && offset >= bytes.size()) break;
      if (zs.avail_in > 0 && static_cast<unsigned char>(zs.next_in[0]) != 0x1f)
        throw ReportError(source_name + ": the compressed template has data after its end");
      // inflateReset leaves next_in and avail_in alone, so the next member is read from where this
      // one ended.
      inflateReset(&zs);
      continue;
    }
    // No input left and no stream end: the data ends early. Otherwise Z_BUF_ERROR only means this
    // round made no progress.
    if (rc == Z_BUF_ERROR && zs.avail_in == 0 && offset >= bytes.size())
      throw ReportError(source_name + ": the compressed template is cut short");
    if (rc != Z_OK && rc != Z_BUF_ERROR) throw ReportError(source_name + ": the compressed template is damaged");
  }
  return out;
}

}  // namespace rs::engine
