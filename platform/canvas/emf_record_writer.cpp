/*
 * Builds an EMF byte stream in `out_`, one record at a time. The constructor writes the header
 * record with placeholder fields. Every record goes through Begin, which writes the type and a
 * zero size, then its payload puts, then End, which pads the record and patches its size. Finish
 * appends the end-of-file record, fills in the header's bounds, total size, record count and
 * handle count, and moves the buffer out, so it must be the last call. `record_start_` and
 * `records_` are the state shared between these steps.
 */
#include "platform/canvas/emf_record_writer.h"

#include <algorithm>
#include <cstdint>

#include "platform/canvas/emf_records.h"
#include "platform/bytes/byte_order.h"

namespace rs {
namespace {

// The extent between two coordinates, held to what a record field holds: coordinates that came
// from a damaged metafile can lie further apart than 32 bits count.
std::int32_t Extent(std::int32_t from, std::int32_t to) {
  // The difference is taken in 64 bits so it cannot overflow. For example, from -2000000000 to
  // 2000000000 gives 4000000000, which is clamped to INT32_MAX.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{to} - from, INT32_MIN, INT32_MAX));
}

}  // namespace

EmfRecordWriter::EmfRecordWriter(const RectL& frame, PointL device_pixels, PointL device_millimeters,
                                 std::u16string_view description) {
  Begin(emf::kHeader);
  // Finish later overwrites these four fields at byte offsets 8 to 20.
  PutRect({0, 0, -1, -1});  // bounds, completed by Finish
  PutRect(frame);
  PutU32(out_, emf::kSignature);
  PutU32(out_, emf::kVersion);
  // Finish patches this field at offset 48 and the record count at offset 52.
  PutU32(out_, 0);  // nBytes, completed by Finish
  PutU32(out_, 0);  // nRecords, completed by Finish
  // This is the handle count at offsets 56 and 57, which Finish writes byte by byte.
  PutU16(out_, 0);  // nHandles, completed by Finish
  PutU16(out_, 0);
  // The description length counts char16_t units. Its offset assumes that kHeaderSize equals the
  // bytes written before the description loop, since the description follows the fixed fields
  // directly.
  PutU32(out_, static_cast<std::uint32_t>(description.size()));
  PutU32(out_, description.empty() ? 0 : emf::kHeaderSize);
  PutU32(out_, 0);  // no palette
  PutI32(out_, device_pixels.x);
  PutI32(out_, device_pixels.y);
  PutI32(out_, device_millimeters.x);
  PutI32(out_, device_millimeters.y);
  PutU32(out_, 0);  // no pixel format
  PutU32(out_, 0);
  PutU32(out_, 0);  // not OpenGL
  // These are the same sizes in micrometres, so 210 mm becomes 210000.
  PutI32(out_, device_millimeters.x * 1000);
  PutI32(out_, device_millimeters.y * 1000);
  for (char16_t c : description) PutU16(out_, c);
  End();
}

// Records do not nest: calling Begin again before End moves `record_start_`, and the first
// record's size is never patched.
void EmfRecordWriter::Begin(std::uint32_t type) {
  record_start_ = out_.size();
  PutU32(out_, type);
  PutU32(out_, 0);
}

// End pads the record to a multiple of 4 bytes before storing its size. For example, a 3-character
// description adds 6 bytes, and 2 zero bytes follow them.
void EmfRecordWriter::End() {
  while ((out_.size() - record_start_) % 4) out_ += '\0';
  PatchU32(out_, record_start_ + 4, static_cast<std::uint32_t>(out_.size() - record_start_));
  ++records_;
}

void EmfRecordWriter::PutRect(const RectL& r) {
  PutI32(out_, r.left);
  PutI32(out_, r.top);
  PutI32(out_, r.right);
  PutI32(out_, r.bottom);
}

void EmfRecordWriter::Simple(std::uint32_t type, std::uint32_t value) {
  Begin(type);
  PutU32(out_, value);
  End();
}

void EmfRecordWriter::Empty(std::uint32_t type) {
  Begin(type);
  End();
}

void EmfRecordWriter::Point(std::uint32_t type, PointL p) {
  Begin(type);
  PutI32(out_, p.x);
  PutI32(out_, p.y);
  End();
}

void EmfRecordWriter::Bounds(std::uint32_t type, const RectL& r) {
  Begin(type);
  PutRect(r);
  End();
}

void EmfRecordWriter::SetWorldTransform(const Matrix& m) {
  Begin(emf::kSetWorldTransform);
  // The six values are written as floats, so the doubles lose precision.
  for (double v : {m.m11, m.m12, m.m21, m.m22, m.dx, m.dy}) PutF32(out_, static_cast<float>(v));
  End();
}

void EmfRecordWriter::Arc(const RectL& box, PointL start, PointL end) {
  Begin(emf::kArc);
  PutRect(box);
  PutI32(out_, start.x);
  PutI32(out_, start.y);
  PutI32(out_, end.x);
  PutI32(out_, end.y);
  End();
}

void EmfRecordWriter::Poly(std::uint32_t type32, std::uint32_t type16, std::span<const PointL> points,
                           const RectL& bounds) {
  // The 16-bit record type is chosen only when every coordinate fits in int16_t. A point at
  // (40000, 0) forces the 32-bit type. An empty span counts as small and yields the 16-bit type
  // with a count of 0.
  auto fits = [](std::int32_t v) { return v >= INT16_MIN && v <= INT16_MAX; };
  bool small = std::all_of(points.begin(), points.end(), [&](PointL p) { return fits(p.x) && fits(p.y); });
  Begin(small ? type16 : type32);
  PutRect(bounds);
  PutU32(out_, static_cast<std::uint32_t>(points.size()));
  for (PointL p : points) {
    if (small) {
      PutI16(out_, static_cast<std::int16_t>(p.x));
      PutI16(out_, static_cast<std::int16_t>(p.y));
    } else {
      PutI32(out_, p.x);
      PutI32(out_, p.y);
    }
  }
  End();
}

void EmfRecordWriter::ExtCreatePen(std::uint32_t handle, std::uint32_t style, std::uint32_t width,
                                   std::uint32_t colorref) {
  Begin(emf::kExtCreatePen);
  PutU32(out_, handle);
  // The offset and size of a brush bitmap and of its bits are all zero.
  for (int i = 0; i < 4; ++i) PutU32(out_, 0);  // no brush bitmap
  PutU32(out_, style);
  PutU32(out_, width);
  PutU32(out_, emf::kBsSolid);
  PutU32(out_, colorref);
  PutU32(out_, 0);  // hatch
  PutU32(out_, 0);  // no custom style entries
  End();
}

void EmfRecordWriter::CreateBrushIndirect(std::uint32_t handle, std::uint32_t style, std::uint32_t colorref,
                                          std::uint32_t hatch) {
  Begin(emf::kCreateBrushIndirect);
  PutU32(out_, handle);
  PutU32(out_, style);
  PutU32(out_, colorref);
  PutU32(out_, hatch);
  End();
}

void EmfRecordWriter::ExtCreateFontIndirectW(std::uint32_t handle, const LogFont& font) {
  Begin(emf::kExtCreateFontIndirectW);
  PutU32(out_, handle);
  // `start` marks the beginning of the LOGFONT, after the handle, so that the resize below pads
  // relative to that point.
  std::size_t start = out_.size();
  PutI32(out_, font.height);
  PutI32(out_, 0);  // width: the face's own
  PutI32(out_, font.escapement);
  PutI32(out_, font.escapement);  // orientation
  PutI32(out_, font.weight);
  PutU8(out_, font.italic);
  PutU8(out_, font.underline);
  PutU8(out_, font.strikeout);
  PutU8(out_, font.charset);
  PutU8(out_, 4);  // OUT_TT_PRECIS: outline fonts
  PutU8(out_, 0);
  PutU8(out_, 4);  // ANTIALIASED_QUALITY
  PutU8(out_, 0);
  // Cutting the name to 31 units and padding it to 32 always leaves a terminating zero.
  std::u16string name = font.face_name.substr(0, 31);
  name.resize(32, u'\0');
  for (char16_t c : name) PutU16(out_, c);
  out_.resize(start + emf::kLogFontPanoseSize, '\0');  // full name, style, PANOSE: not given
  End();
}

void EmfRecordWriter::ExtSelectClipRgn(std::uint32_t mode, std::span<const RectL> rects) {
  Begin(emf::kExtSelectClipRgn);
  // The region data is a 32-byte header plus 16 bytes per rectangle, so two rectangles give 64.
  // With no rectangles the size is 0 and no region data follows.
  std::uint32_t data_size = rects.empty() ? 0 : 32 + 16 * static_cast<std::uint32_t>(rects.size());
  PutU32(out_, data_size);
  PutU32(out_, mode);
  if (!rects.empty()) {
    // `bound` grows into the union of all the rectangles and becomes the header's bounding
    // rectangle.
    RectL bound = rects[0];
    for (const RectL& r : rects) {
      bound = {std::min(bound.left, r.left), std::min(bound.top, r.top), std::max(bound.right, r.right),
               std::max(bound.bottom, r.bottom)};
    }
    PutU32(out_, 32);
    PutU32(out_, 1);  // RDH_RECTANGLES
    PutU32(out_, static_cast<std::uint32_t>(rects.size()));
    PutU32(out_, 16 * static_cast<std::uint32_t>(rects.size()));
    PutRect(bound);
    for (const RectL& r : rects) PutRect(r);
  }
  End();
}

void EmfRecordWriter::ExtTextOutW(const RectL& bounds, PointL reference, std::uint32_t options, const RectL& clip,
                                  std::u16string_view text, std::span<const std::int32_t> dx) {
  Begin(emf::kExtTextOutW);
  PutRect(bounds);
  PutU32(out_, emf::kGmAdvanced);
  PutF32(out_, 0);
  PutF32(out_, 0);
  PutI32(out_, reference.x);
  PutI32(out_, reference.y);
  PutU32(out_, static_cast<std::uint32_t>(text.size()));
  std::uint32_t string_offset = emf::kExtTextOutFixedSize;
  // The string's bytes are rounded up to a multiple of 4. For example, 3 characters take 6 bytes,
  // which round to 8.
  std::uint32_t dx_offset = string_offset + ((static_cast<std::uint32_t>(text.size()) * 2 + 3) & ~3u);
  PutU32(out_, string_offset);
  PutU32(out_, options);
  PutRect(clip);
  PutU32(out_, dx_offset);
  for (char16_t c : text) PutU16(out_, c);
  while ((out_.size() - record_start_) % 4) out_ += '\0';
  for (std::int32_t d : dx) PutI32(out_, d);
  End();
}

void EmfRecordWriter::StretchDiBits(const RectL& bounds, const RectL& dest, std::int32_t source_width,
                                    std::int32_t source_height, std::string_view info, std::string_view bits) {
  Begin(emf::kStretchDiBits);
  PutRect(bounds);
  PutI32(out_, dest.left);
  PutI32(out_, dest.top);
  // The source origin is always (0, 0).
  PutI32(out_, 0);
  PutI32(out_, 0);
  PutI32(out_, source_width);
  PutI32(out_, source_height);
  std::uint32_t info_offset = emf::kStretchDiBitsFixedSize;
  // The bits start after the bitmap info, rounded up to 4 bytes. For example, 41 bytes of info put
  // the bits at offset +44.
  std::uint32_t bits_offset = info_offset + ((static_cast<std::uint32_t>(info.size()) + 3) & ~3u);
  PutU32(out_, info_offset);
  PutU32(out_, static_cast<std::uint32_t>(info.size()));
  PutU32(out_, bits_offset);
  PutU32(out_, static_cast<std::uint32_t>(bits.size()));
  PutU32(out_, emf::kDibRgbColors);
  PutU32(out_, emf::kSrcCopy);
  // The destination extents are computed with Extent so that they fit in a record field.
  PutI32(out_, Extent(dest.left, dest.right));
  PutI32(out_, Extent(dest.top, dest.bottom));
  out_.append(info);
  while ((out_.size() - record_start_) % 4) out_ += '\0';
  out_.append(bits);
  End();
}

std::string EmfRecordWriter::Finish(const RectL& bounds, std::uint16_t handles) {
  // This writes an end-of-file record with no palette entries. It records a palette offset of 16
  // and a total record size of 20.
  Begin(emf::kEof);
  PutU32(out_, 0);
  PutU32(out_, 16);
  PutU32(out_, 20);
  End();
  // The header is patched after End so that the byte total and record count include the
  // end-of-file record.
  PatchU32(out_, 8, static_cast<std::uint32_t>(bounds.left));
  PatchU32(out_, 12, static_cast<std::uint32_t>(bounds.top));
  PatchU32(out_, 16, static_cast<std::uint32_t>(bounds.right));
  PatchU32(out_, 20, static_cast<std::uint32_t>(bounds.bottom));
  PatchU32(out_, 48, static_cast<std::uint32_t>(out_.size()));
  PatchU32(out_, 52, records_);
  out_[56] = static_cast<char>(handles & 0xFF);
  out_[57] = static_cast<char>(handles >> 8);
  // Moving out leaves `out_` in an unspecified state, so the writer cannot be used afterwards.
  return std::move(out_);
}

}  // namespace rs
