// Drawings of a workbook ([MS-ODRAW] inside BIFF8; layouts in escher_records.h).
//
// TEscherStorage keeps the workbook's pictures, each stored once however often it is shown
// (identified by the MD5 digest of its bytes, with a reference count), and writes the drawing
// group that MSODRAWINGGROUP carries. TEscherGroup is one sheet's drawing: picture frames
// anchored to cells, written as MSODRAWING records each followed by the OBJ record of its shape.
//
// The storage is not locked itself: the workbook adds pictures under its pictures lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exports/xls/biff_rc4.h"

namespace rs::xls {

class TBiffStream;

struct TEscherPicture {
  std::uint8_t Kind = 6;  // blip type: 6 PNG, 2 EMF
  Md5Digest Id{};
  std::string Bytes;
  std::uint32_t Refs = 1;
  // Metafiles only: bounds in device pixels and size in English metric units.
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  std::int32_t WidthEmu = 0, HeightEmu = 0;
};

// A picture frame anchored from (Col1, Row1) to just before (Col2, Row2).
struct TEscherShape {
  int Picture = 0;  // 0-based number in the storage
  std::uint16_t Col1 = 0, Row1 = 0, Col2 = 0, Row2 = 0;
};

struct TEscherGroup {
  std::vector<TEscherShape> Shapes;
};

class TEscherStorage {
 public:
  // Stores the bytes (kind 6 = PNG) and returns the picture's number; equal bytes are stored once.
  int AddBitmap(std::uint8_t kind, std::string bytes);
  // An enhanced metafile with its bounds in pixels; its size in EMU is pixels × 9525.
  int AddMetafile(std::string bytes, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
  const std::vector<TEscherPicture>& Pictures() const { return pictures_; }

  // The OfficeArtDggContainer for the sheets' drawings, `groups` in drawing id order (ids from 1).
  std::string DrawingGroupData(const std::vector<const TEscherGroup*>& groups) const;

 private:
  int Add(TEscherPicture picture);
  std::vector<TEscherPicture> pictures_;
};

// Writes a sheet's drawing with drawing id `group_id` (from 1): MSODRAWING and OBJ records.
void WriteSheetDrawing(TBiffStream& out, const TEscherGroup& group, std::uint32_t group_id);

}  // namespace rs::xls
