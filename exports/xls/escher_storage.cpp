/*
 * Stores each distinct picture of the workbook once and writes the Office drawing records for
 * them. The drawing group, written into MSODRAWINGGROUP, holds one BSE per picture. Each sheet's
 * drawing of picture-frame shapes is cut into MSODRAWING records, with an OBJ after each shape.
 * Shapes refer to pictures by their 1-based position in the BStore. Shape ids are the drawing id ×
 * 1024 plus the shape's number, and the id clusters in the drawing group use the same drawing ids
 * that the sheets are written with.
 */
#include "exports/xls/escher_storage.h"

#include "exports/xls/biff_record_writer.h"
#include "exports/xls/biff_records.h"
#include "exports/xls/escher_records.h"
#include "platform/bytes/byte_order.h"

namespace rs::xls {
namespace {

using namespace escher;

void PutHeader(std::string& out, std::uint16_t version, std::uint16_t instance, std::uint16_t type, std::uint32_t length) {
  // The version goes in the low 4 bits and the instance in the 12 bits above it.
  PutU16(out, static_cast<std::uint16_t>((version & 0xF) | (instance << 4)));
  PutU16(out, type);
  PutU32(out, length);
}

std::string Record(std::uint16_t version, std::uint16_t instance, std::uint16_t type, const std::string& data) {
  std::string out;
  PutHeader(out, version, instance, type, static_cast<std::uint32_t>(data.size()));
  return out + data;
}

void PutId(std::string& out, const Md5Digest& id) { out.append(reinterpret_cast<const char*>(id.data()), id.size()); }

// A PNG blip holds the id, the tag and the bytes; every other kind takes the EMF layout with its
// sizes and bounds, written uncompressed.
std::string Blip(const TEscherPicture& p) {
  std::string data;
  PutId(data, p.Id);
  if (p.Kind == kBlipTypePng) {
    PutU8(data, kBlipTag);
    data += p.Bytes;
    return Record(0, kPngInstance, kBlipPng, data);
  }
  // The size appears twice, here and again as the saved size after the EMU sizes; the two are
  // equal because nothing is compressed.
  PutU32(data, static_cast<std::uint32_t>(p.Bytes.size()));
  PutI32(data, p.Left);
  PutI32(data, p.Top);
  PutI32(data, p.Right);
  PutI32(data, p.Bottom);
  PutI32(data, p.WidthEmu);
  PutI32(data, p.HeightEmu);
  PutU32(data, static_cast<std::uint32_t>(p.Bytes.size()));
  PutU8(data, kNoCompression);
  PutU8(data, kNoFilter);
  data += p.Bytes;
  return Record(0, kEmfInstance, kBlipEmf, data);
}

std::string Bse(const TEscherPicture& p) {
  const std::string blip = Blip(p);
  std::string data;
  PutU8(data, p.Kind);  // for Windows
  PutU8(data, p.Kind);  // for the Mac
  PutId(data, p.Id);
  PutU16(data, kBlipTag);
  // The blip size covers the whole blip record including its header, because the blip follows the
  // BSE fields directly (delay offset 0).
  PutU32(data, static_cast<std::uint32_t>(blip.size()));
  PutU32(data, p.Refs);
  PutU32(data, 0);  // delay offset: the blip follows here
  PutU8(data, 0);   // usage
  PutU8(data, 0);   // no name
  PutU8(data, 0);
  PutU8(data, 0);
  return Record(kBseVersion, p.Kind, kBse, data + blip);
}

// A property table (FOPT) of (id, value) pairs, sorted by id.
std::string Fopt(const std::vector<std::pair<std::uint16_t, std::uint32_t>>& props) {
  std::string data;
  for (const auto& [id, value] : props) {
    PutU16(data, id);
    PutU32(data, value);
  }
  // The caller passes the properties already sorted by id; the instance is the property count.
  return Record(kFoptVersion, static_cast<std::uint16_t>(props.size()), kFopt, data);
}

std::string Container(std::uint16_t type, std::uint16_t instance, const std::string& children) {
  return Record(kContainerVersion, instance, type, children);
}

std::string Fsp(std::uint16_t shape_type, std::uint32_t id, std::uint32_t flags) {
  std::string data;
  PutU32(data, id);
  PutU32(data, flags);
  return Record(kFspVersion, shape_type, kFsp, data);
}

std::string PatriarchShape(std::uint32_t group_id) {
  std::string fspgr;
  for (int k = 0; k < 4; ++k) PutI32(fspgr, 0);
  // The patriarch group shape takes the drawing's first id, group_id × 1024, for example 2048 for
  // drawing 2.
  return Container(kSpContainer, 0, Record(kFspgrVersion, 0, kFspgr, fspgr) +
                                        Fsp(0, group_id * kShapesPerDrawing, kFspGroup | kFspPatriarch));
}

std::string PictureShape(const TEscherShape& s, std::uint32_t shape_id) {
  std::string anchor;
  PutU16(anchor, kAnchorMoveAndSize);
  // Anchored to whole cells: every offset within a cell is 0.
  for (std::uint16_t v : {s.Col1, std::uint16_t{0}, s.Row1, std::uint16_t{0}, s.Col2, std::uint16_t{0}, s.Row2, std::uint16_t{0}})
    PutU16(anchor, v);
  return Container(kSpContainer, 0,
                   Fsp(kShapePictureFrame, shape_id, kFspHaveAnchor | kFspHaveSpt) +
                       Fopt({{static_cast<std::uint16_t>(kPropBlip | kPropIsBlip), static_cast<std::uint32_t>(s.Picture + 1)}}) +
                       Record(0, 0, kClientAnchor, anchor) + Record(0, 0, kClientData, std::string()));
}

// The OBJ record that goes with the picture shape numbered `number` within its drawing.
std::string PictureObj(std::uint16_t number) {
  std::string data;
  PutU16(data, kFtCmo);
  PutU16(data, kCmoSize);
  PutU16(data, kObjTypePicture);
  PutU16(data, number);
  PutU16(data, kCmoPictureFlags);
  // The rest of the common object data is zero.
  data.append(12, '\0');
  PutU16(data, kFtCf);
  PutU16(data, 2);
  PutU16(data, kCfUnspecified);
  PutU16(data, kFtPioGrbit);
  PutU16(data, 2);
  PutU16(data, kPioAutoPict);
  PutU16(data, kFtEnd);
  PutU16(data, 0);
  return data;
}

}  // namespace

int TEscherStorage::Add(TEscherPicture picture) {
  // Equal bytes reuse the existing entry and add a reference; an MD5 match with different bytes is
  // stored as a separate entry.
  picture.Id = Md5(picture.Bytes);
  for (size_t i = 0; i < pictures_.size(); ++i) {
    if (pictures_[i].Id == picture.Id && pictures_[i].Bytes == picture.Bytes) {
      ++pictures_[i].Refs;
      return static_cast<int>(i);
    }
  }
  pictures_.push_back(std::move(picture));
  return static_cast<int>(pictures_.size() - 1);
}

int TEscherStorage::AddBitmap(std::uint8_t kind, std::string bytes) {
  TEscherPicture p;
  p.Kind = kind;
  p.Bytes = std::move(bytes);
  return Add(std::move(p));
}

int TEscherStorage::AddMetafile(std::string bytes, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  TEscherPicture p;
  p.Kind = kBlipTypeEmf;
  p.Bytes = std::move(bytes);
  p.Left = left;
  p.Top = top;
  p.Right = right;
  p.Bottom = bottom;
  // Example: bounds from 0 to 100 give 952,500 EMU.
  p.WidthEmu = (right - left) * 9525;
  p.HeightEmu = (bottom - top) * 9525;
  return Add(std::move(p));
}

std::string TEscherStorage::DrawingGroupData(const std::vector<const TEscherGroup*>& groups) const {
  const std::uint32_t count = static_cast<std::uint32_t>(groups.size());
  std::string dgg;
  PutU32(dgg, count * kShapesPerDrawing + kShapesPerDrawing + 1);
  // The cluster count field is one more than the number of clusters listed below it.
  PutU32(dgg, count + 1);
  std::uint32_t saved = 0;
  // Shapes saved counts each drawing's pictures plus its patriarch.
  for (const TEscherGroup* g : groups) saved += static_cast<std::uint32_t>(g->Shapes.size()) + 1;
  PutU32(dgg, saved);
  PutU32(dgg, count);
  for (std::uint32_t i = 0; i < count; ++i) {
    // One cluster per drawing: the drawing id i + 1, which Flush assigns in the same sheet order,
    // then the number of shapes plus one.
    PutU32(dgg, i + 1);
    PutU32(dgg, static_cast<std::uint32_t>(groups[i]->Shapes.size()) + 1);
  }
  std::string store;
  for (const TEscherPicture& p : pictures_) store += Bse(p);
  std::string colors;
  for (std::uint32_t c : kSplitMenuColorValues) PutU32(colors, c);
  return Container(kDggContainer, 0,
                   Record(0, 0, kFdggBlock, dgg) +
                       Container(kBStoreContainer, static_cast<std::uint16_t>(pictures_.size()), store) +
                       Fopt({{kPropTextBooleans, kDefaultTextBooleans}, {kPropFillColor, kDefaultFillColor},
                             {kPropLineColor, kDefaultLineColor}}) +
                       Record(0, 4, kSplitMenuColors, colors));
}

void WriteSheetDrawing(TBiffStream& out, const TEscherGroup& group, std::uint32_t group_id) {
  // The drawing is one stream of records cut into MSODRAWING records: the containers' lengths
  // count everything up to the last shape, and after each shape's client data comes its OBJ.
  std::vector<std::string> shapes;
  std::uint32_t shapes_size = 0;
  for (size_t i = 0; i < group.Shapes.size(); ++i) {
    // Picture shape ids follow the patriarch's id: drawing 1 with two pictures uses 1025 and 1026.
    shapes.push_back(PictureShape(group.Shapes[i], group_id * kShapesPerDrawing + static_cast<std::uint32_t>(i) + 1));
    shapes_size += static_cast<std::uint32_t>(shapes.back().size());
  }
  const std::string patriarch = PatriarchShape(group_id);
  std::string fdg;
  // The shape count includes the patriarch; the second field is the last shape id used.
  PutU32(fdg, static_cast<std::uint32_t>(group.Shapes.size()) + 1);
  PutU32(fdg, group_id * kShapesPerDrawing + static_cast<std::uint32_t>(group.Shapes.size()));
  const std::string fdg_record = Record(0, static_cast<std::uint16_t>(group_id), kFdg, fdg);
  // The SpgrContainer length covers the patriarch and every shape, even though they go out in
  // several records.
  const std::uint32_t spgr_size = static_cast<std::uint32_t>(patriarch.size()) + shapes_size;
  std::string first;
  PutHeader(first, kContainerVersion, 0, kDgContainer,
            static_cast<std::uint32_t>(fdg_record.size()) + kHeaderSize + spgr_size);
  first += fdg_record;
  PutHeader(first, kContainerVersion, 0, kSpgrContainer, spgr_size);
  first += patriarch;
  // A drawing without shapes fits in a single MSODRAWING.
  if (shapes.empty()) {
    out.Put(kMsoDrawing, first);
    return;
  }
  for (size_t i = 0; i < shapes.size(); ++i) {
    // The first shape travels with the container headers. Each OBJ, numbered from 1, directly
    // follows the MSODRAWING that holds its shape's client data.
    out.Put(kMsoDrawing, i == 0 ? first + shapes[0] : shapes[i]);
    out.PutRecord(kObj, PictureObj(static_cast<std::uint16_t>(i + 1)));
  }
}

}  // namespace rs::xls
