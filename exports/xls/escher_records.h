// Record types and layouts of the Office drawing format ([MS-ODRAW]) that workbook drawings use:
// the drawing group in MSODRAWINGGROUP (pictures) and each sheet's drawing in MSODRAWING.
//
// Every record starts with an 8-byte header: version (bits 0-3) and instance (bits 4-15) in a
// u16, the record type u16, the data length u32. Containers (version 0xF) hold records.
//
//  Record (type)                  Layout of the data
//  -----------------------------  --------------------------------------------------------------
//  DggContainer (0xF000)          FDGGBlock, BStoreContainer, FOPT, SplitMenuColors
//  FDGGBlock (0xF006)             0 largest shape id u32, 4 id clusters + 1 u32, 8 shapes saved
//                                 u32, 12 drawings u32, 16 per cluster: drawing id u32, next
//                                 shape number u32
//  BStoreContainer (0xF001)       instance = number of BSE records
//  BSE (0xF007, version 2)        instance = blip type; 0 type for Windows u8, 1 type for Mac
//                                 u8, 2 identifier[16], 18 tag u16, 20 blip size u32, 24
//                                 references u32, 28 delay offset u32, 32 usage u8, 33 name
//                                 length u8, 34 unused u8 × 2, 36 the blip record     (36 + blip)
//  PNG blip (0xF01E)              instance 0x6E0; 0 identifier[16], 16 tag u8 0xFF, 17 PNG bytes
//  EMF blip (0xF01A)              instance 0x3D4; 0 identifier[16], 16 size u32, 20 bounds
//                                 (4 × i32), 36 size in EMU (2 × i32), 44 saved size u32,
//                                 48 compression u8, 49 filter u8, 50 metafile bytes
//  FOPT (0xF00B, version 3)       instance = number of properties; per property id u16 (bit 14
//                                 blip reference, bit 15 complex), value u32
//  SplitMenuColors (0xF11E)       instance 4; four colours u32
//  DgContainer (0xF002)           FDG, SpgrContainer
//  FDG (0xF008)                   instance = drawing id; 0 shapes u32, 4 last shape id u32
//  SpgrContainer (0xF003)         the patriarch's SpContainer, then one per shape
//  SpContainer (0xF004)           FSPGR (group only), FSP, FOPT, ClientAnchor, ClientData
//  FSPGR (0xF009, version 1)      four i32 coordinates                                 (16 bytes)
//  FSP (0xF00A, version 2)        instance = shape type; 0 shape id u32, 4 flags u32   (8 bytes)
//  ClientAnchor (0xF010)          0 flags u16, 2 first column, 4 x offset, 6 first row, 8 y
//                                 offset, 10 column after, 12 x offset, 14 row after, 16 y
//                                 offset (u16 each)                                   (18 bytes)
//  ClientData (0xF011)            empty; an OBJ record follows the MSODRAWING record it ends
#pragma once

#include <cstdint>

namespace rs::escher {

enum RecordType : std::uint16_t {
  kDggContainer = 0xF000,
  kBStoreContainer = 0xF001,
  kDgContainer = 0xF002,
  kSpgrContainer = 0xF003,
  kSpContainer = 0xF004,
  kFdggBlock = 0xF006,
  kBse = 0xF007,
  kFdg = 0xF008,
  kFspgr = 0xF009,
  kFsp = 0xF00A,
  kFopt = 0xF00B,
  kClientAnchor = 0xF010,
  kClientData = 0xF011,
  kBlipEmf = 0xF01A,
  kBlipPng = 0xF01E,
  kSplitMenuColors = 0xF11E,
};

inline constexpr std::uint32_t kHeaderSize = 8;
inline constexpr std::uint16_t kContainerVersion = 0xF;
inline constexpr std::uint16_t kBseVersion = 2;
inline constexpr std::uint16_t kFoptVersion = 3;
inline constexpr std::uint16_t kFspgrVersion = 1;
inline constexpr std::uint16_t kFspVersion = 2;

// Blip types (BSE instance and type bytes) and blip record instances.
enum BlipType : std::uint8_t { kBlipTypeEmf = 2, kBlipTypePng = 6 };
inline constexpr std::uint16_t kPngInstance = 0x6E0;
inline constexpr std::uint16_t kEmfInstance = 0x3D4;
inline constexpr std::uint8_t kBlipTag = 0xFF;
inline constexpr std::uint8_t kNoCompression = 0xFE;
inline constexpr std::uint8_t kNoFilter = 0xFE;
inline constexpr std::uint32_t kBseFixedSize = 36;
inline constexpr std::uint32_t kPngBlipPrefix = 16 + 1;
inline constexpr std::uint32_t kEmfBlipPrefix = 16 + 4 + 16 + 8 + 4 + 1 + 1;
static_assert(kBseFixedSize == 1 + 1 + 16 + 2 + 4 + 4 + 4 + 1 + 1 + 1 + 1, "BSE fields");
static_assert(kEmfBlipPrefix == 50, "EMF blip metafile header");

// Shapes.
inline constexpr std::uint16_t kShapePictureFrame = 75;
inline constexpr std::uint32_t kShapesPerDrawing = 1024;
enum ShapeFlags : std::uint32_t { kFspGroup = 0x001, kFspPatriarch = 0x004, kFspHaveAnchor = 0x200, kFspHaveSpt = 0x800 };
inline constexpr std::uint32_t kClientAnchorSize = 18;
inline constexpr std::uint16_t kAnchorMoveAndSize = 0;

// Properties.
inline constexpr std::uint16_t kPropBlip = 0x0104;
inline constexpr std::uint16_t kPropTextBooleans = 0x00BF;
inline constexpr std::uint16_t kPropFillColor = 0x0181;
inline constexpr std::uint16_t kPropLineColor = 0x01C0;
inline constexpr std::uint16_t kPropIsBlip = 0x4000;
inline constexpr std::uint32_t kDefaultTextBooleans = 0x00080008;
inline constexpr std::uint32_t kDefaultFillColor = 0x08000041;
inline constexpr std::uint32_t kDefaultLineColor = 0x08000040;
inline constexpr std::uint32_t kSplitMenuColorValues[4] = {0x0800000D, 0x0800000C, 0x08000017, 0x100000F7};

}  // namespace rs::escher
