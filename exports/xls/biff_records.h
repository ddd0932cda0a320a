// Record ids, fixed values and layouts of the BIFF8 workbook stream ([MS-XLS]) that the workbook
// writer produces. The writer and the byte-for-byte tests include this one header.
//
// A record is id u16, size u16 (of the data, at most kMaxRecordData) and the data; longer data
// goes on in CONTINUE records. All numbers are little-endian. Offsets are from the start of the
// record data.
//
//  Record (id)                    Layout of the data
//  -----------------------------  --------------------------------------------------------------
//  BOF (0x0809)                   0 version u16 0x0600, 2 substream type u16 (5 globals, 0x10
//                                 worksheet), 4 build u16, 6 year u16, 8 history flags u32,
//                                 12 lowest version u32                                (16 bytes)
//  FILEPASS (0x002F)              0 encryption type u16 (1 RC4), 2 major u16 1, 4 minor u16 1,
//                                 6 salt[16], 22 encrypted verifier[16], 38 encrypted verifier
//                                 hash[16]                                             (54 bytes)
//  WRITEACCESS (0x005C)           user name (XLUnicodeString), blanks up to 112 bytes
//  WINDOW1 (0x003D)               0 x, 2 y, 4 width, 6 height, 8 flags, 10 active sheet, 12 first
//                                 tab, 14 selected sheets, 16 tab ratio, all u16       (18 bytes)
//  FONT (0x0031)                  0 height (twips), 2 options, 4 colour index, 6 weight,
//                                 8 escapement u16, 10 underline u8, 11 family u8, 12 character
//                                 set u8, 13 reserved u8, 14 name (1-byte length, flags, chars)
//  FORMAT (0x041E)                0 format index u16, 2 string (2-byte length, flags, chars)
//  XF (0x00E0)                    0 font u16, 2 format u16, 4 protection and parent u16 (locked
//                                 bit 0, hidden bit 1, style bit 2, parent in bits 4-15),
//                                 6 alignment u8 (horizontal bits 0-2, wrap bit 3, vertical bits
//                                 4-6), 7 rotation u8, 8 indent bits 0-3, shrink bit 4, reading
//                                 order bits 6-7, used attributes bits 10-15 (u16), 10 left,
//                                 right, top, bottom line styles (4 bits each) and left, right
//                                 colours (7 bits each) and diagonal flags (u32), 14 top, bottom,
//                                 diagonal colours (7 bits each), diagonal style (4 bits), fill
//                                 pattern (bits 26-31) (u32), 18 pattern colours fore and back
//                                 (7 bits each) (u16)                                  (20 bytes)
//  STYLE (0x0293)                 0 XF index u16 (| 0x8000 built-in), 2 built-in id u8, 3 level u8
//  PALETTE (0x0092)               0 count u16 (56), 2 colours u32 each (R, G, B, 0)
//  BOUNDSHEET (0x0085)            0 stream position u32, 4 visibility u8, 5 sheet type u8, 6 name
//                                 (1-byte length, flags, chars)
//  SST (0x00FC)                   0 text cells u32, 4 unique strings u32, 8 strings
//  EXTSST (0x00FF)                0 strings per bucket u16, then per bucket the stream position
//                                 u32 of its first string, that string's offset u16 in its
//                                 record and a reserved u16
//  SUPBOOK (0x01AE)               0 sheets u16, 2 0x0401 (this workbook)
//  EXTERNSHEET (0x0017)           0 count u16, then book u16, first sheet u16, last sheet u16
//  SETUP (0x00A1)                 0 paper u16, 2 scale, 4 start page, 6 fit width, 8 fit height,
//                                 10 flags, 12 x dpi, 14 y dpi (u16), 16 header margin f64,
//                                 24 footer margin f64, 32 copies u16                 (34 bytes)
//  COLINFO (0x007D)               0 first, 2 last column, 4 width (1/256 of a digit), 6 XF,
//                                 8 options, 10 reserved (u16 each)                   (12 bytes)
//  DIMENSIONS (0x0200)            0 first row u32, 4 last row + 1 u32, 8 first column u16,
//                                 10 last column + 1 u16, 12 reserved u16              (14 bytes)
//  ROW (0x0208)                   0 row, 2 first column, 4 last column + 1, 6 height (twips, or
//                                 0x8000 for the default) u16, 8 reserved u32, 12 flags u32
//                                 (outline bits 0-2, hidden bit 5, height set bit 6, bit 8
//                                 always, XF in bits 16-27)                            (16 bytes)
//  BLANK (0x0201)                 0 row, 2 column, 4 XF (u16 each)                      (6 bytes)
//  LABELSST (0x00FD)              BLANK's fields, 6 string index u32                   (10 bytes)
//  NUMBER (0x0203)                BLANK's fields, 6 value f64                          (14 bytes)
//  FORMULA (0x0006)               BLANK's fields, 6 result f64, 14 flags u16, 16 reserved u32,
//                                 20 token bytes u16, 22 tokens
//  DBCELL (0x00D7)                0 offset back to the block's first ROW u32, then per row the
//                                 offset u16 to its first cell (see biff_sheet_writer.cpp)
//  HORIZONTALPAGEBREAKS (0x001B)  0 count u16, then row, first column, last column (u16 each)
//  WINDOW2 (0x023E)               0 options, 2 top row, 4 left column, 6 grid colour, 8 reserved,
//                                 10 zoom in page break preview, 12 zoom in normal view (u16
//                                 each), 14 reserved u32                               (18 bytes)
//  MERGEDCELLS (0x00E5)           0 count u16, then first row, last row, first column, last
//                                 column (u16 each)
//  OBJ (0x005D)                   sub-records: common object data (0x15, 18 bytes: type u16 8
//                                 picture, id u16, flags u16, 12 reserved), clipboard format (7,
//                                 u16), picture options (8, u16), end (0, 4 bytes)
#pragma once

#include <cstdint>

namespace rs::xls {

enum RecordId : std::uint16_t {
  kFormula = 0x0006,
  kEof = 0x000A,
  kCalcCount = 0x000C,
  kCalcMode = 0x000D,
  kPrecision = 0x000E,
  kRefMode = 0x000F,
  kDelta = 0x0010,
  kIteration = 0x0011,
  kProtect = 0x0012,
  kPassword = 0x0013,
  kHeader = 0x0014,
  kFooter = 0x0015,
  kExternSheet = 0x0017,
  kWindowProtect = 0x0019,
  kHorizontalPageBreaks = 0x001B,
  kDateMode = 0x0022,
  kLeftMargin = 0x0026,
  kRightMargin = 0x0027,
  kTopMargin = 0x0028,
  kBottomMargin = 0x0029,
  kPrintHeaders = 0x002A,
  kPrintGridLines = 0x002B,
  kFilePass = 0x002F,
  kFont = 0x0031,
  kContinue = 0x003C,
  kWindow1 = 0x003D,
  kBackup = 0x0040,
  kCodePage = 0x0042,
  kDefColWidth = 0x0055,
  kWriteAccess = 0x005C,
  kObj = 0x005D,
  kSaveRecalc = 0x005F,
  kColInfo = 0x007D,
  kGuts = 0x0080,
  kWsBool = 0x0081,
  kGridSet = 0x0082,
  kHCenter = 0x0083,
  kVCenter = 0x0084,
  kBoundSheet = 0x0085,
  kCountry = 0x008C,
  kHideObj = 0x008D,
  kPalette = 0x0092,
  kSetup = 0x00A1,
  kMms = 0x00C1,
  kDbCell = 0x00D7,
  kBookBool = 0x00DA,
  kXf = 0x00E0,
  kInterfaceHdr = 0x00E1,
  kInterfaceEnd = 0x00E2,
  kMergedCells = 0x00E5,
  kMsoDrawingGroup = 0x00EB,
  kMsoDrawing = 0x00EC,
  kSst = 0x00FC,
  kLabelSst = 0x00FD,
  kExtSst = 0x00FF,
  kRrdInfo = 0x0138,
  kTabId = 0x013D,
  kUseSelfs = 0x0160,
  kDsf = 0x0161,
  kUsrExcl = 0x0194,
  kFileLock = 0x0195,
  kRrdHead = 0x0196,
  kSupBook = 0x01AE,
  kProt4Rev = 0x01AF,
  kRefreshAll = 0x01B7,
  kProt4RevPass = 0x01BC,
  kDimensions = 0x0200,
  kBlank = 0x0201,
  kNumber = 0x0203,
  kRow = 0x0208,
  kDefaultRowHeight = 0x0225,
  kWindow2 = 0x023E,
  kStyle = 0x0293,
  kFormat = 0x041E,
  kBof = 0x0809,
};

// Record framing.
inline constexpr std::uint32_t kRecordHeaderSize = 4;
inline constexpr std::uint32_t kMaxRecordData = 8224;

// BOF.
inline constexpr std::uint16_t kBiff8Version = 0x0600;
inline constexpr std::uint16_t kSubstreamGlobals = 0x0005;
inline constexpr std::uint16_t kSubstreamWorksheet = 0x0010;
inline constexpr std::uint16_t kBofBuild = 0x2013;
inline constexpr std::uint16_t kBofYear = 1997;
inline constexpr std::uint32_t kBofHistoryFlags = 0xC009;
inline constexpr std::uint32_t kBofLowestVersion = 0x0306;
inline constexpr std::uint32_t kBofSize = 16;

// Fixed record sizes.
inline constexpr std::uint32_t kFilePassSize = 54;
inline constexpr std::uint32_t kWriteAccessSize = 112;
inline constexpr std::uint32_t kWindow1Size = 18;
inline constexpr std::uint32_t kFontFixedSize = 14;
inline constexpr std::uint32_t kXfSize = 20;
inline constexpr std::uint32_t kSetupSize = 34;
inline constexpr std::uint32_t kColInfoSize = 12;
inline constexpr std::uint32_t kDimensionsSize = 14;
inline constexpr std::uint32_t kRowSize = 16;
inline constexpr std::uint32_t kCellHeaderSize = 6;
inline constexpr std::uint32_t kLabelSstSize = kCellHeaderSize + 4;
inline constexpr std::uint32_t kNumberSize = kCellHeaderSize + 8;
inline constexpr std::uint32_t kFormulaFixedSize = kCellHeaderSize + 8 + 2 + 4 + 2;
inline constexpr std::uint32_t kWindow2Size = 18;
inline constexpr std::uint32_t kMergedRangeSize = 8;
inline constexpr std::uint32_t kPageBreakSize = 6;
static_assert(kFilePassSize == 2 + 2 + 2 + 16 + 16 + 16, "FILEPASS: type, version, salt, verifier, hash");
static_assert(kWindow1Size == 9 * 2, "WINDOW1: nine u16 fields");
static_assert(kXfSize == 2 + 2 + 2 + 1 + 1 + 2 + 4 + 4 + 2, "XF fields");
static_assert(kSetupSize == 8 * 2 + 8 + 8 + 2, "SETUP fields");
static_assert(kRowSize == 2 * 4 + 4 + 4, "ROW fields");
static_assert(kFormulaFixedSize == 22, "FORMULA fields before the tokens");

// Limits of a worksheet and of its records.
inline constexpr int kMaxRows = 65536;
inline constexpr int kMaxColumns = 256;
inline constexpr int kMaxMergedRangesPerRecord = 1026;
inline constexpr int kRowsPerBlock = 32;
inline constexpr int kMaxPageBreaks = 1026;
inline constexpr int kMaxStringChars = 32767;
inline constexpr int kMaxSheetNameChars = 31;
inline constexpr int kMaxTabIdSheets = 4112;
static_assert(2 + kMaxMergedRangesPerRecord * kMergedRangeSize <= kMaxRecordData, "MERGEDCELLS fits one record");

// Code page 1200: UTF-16 strings.
inline constexpr std::uint16_t kCodePageUtf16 = 1200;

// String flags (the byte after the character count).
enum StringFlags : std::uint8_t { kStrHighByte = 0x01, kStrRichText = 0x08 };

// XF protection word.
enum XfProtection : std::uint16_t { kXfLocked = 0x0001, kXfHidden = 0x0002, kXfStyle = 0x0004 };
inline constexpr std::uint16_t kXfNoParent = 0x0FFF;
inline constexpr int kXfParentShift = 4;
inline constexpr int kXfUsedAttrsShift = 10;

// Horizontal (bits 0-2) and vertical (bits 4-6) alignment codes.
enum HAlignCode : std::uint8_t { kHGeneral = 0, kHLeft = 1, kHCentre = 2, kHRight = 3, kHFill = 4, kHJustify = 5 };
enum VAlignCode : std::uint8_t { kVTop = 0, kVCentre = 1, kVBottom = 2, kVJustify = 3 };

// Border line styles.
enum LineStyleCode : std::uint8_t {
  kLineNone = 0, kLineThin = 1, kLineMedium = 2, kLineDashed = 3, kLineDotted = 4, kLineThick = 5,
  kLineDouble = 6, kLineHair = 7, kLineMediumDashed = 8, kLineDashDot = 9, kLineMediumDashDot = 10,
  kLineDashDotDot = 11, kLineMediumDashDotDot = 12,
};

// Colour indexes: 8-63 the palette, 64 and 65 the system text and background colours.
inline constexpr int kPaletteSize = 64;
inline constexpr int kPaletteFirstWritten = 8;
inline constexpr std::uint16_t kColorSystemText = 64;
inline constexpr std::uint16_t kColorSystemBack = 65;
inline constexpr std::uint16_t kColorFontAutomatic = 0x7FFF;

// ROW flags.
enum RowFlags : std::uint32_t { kRowHidden = 0x20, kRowHeightSet = 0x40, kRowAlways = 0x100 };
inline constexpr std::uint16_t kRowDefaultHeight = 0x8000;
inline constexpr int kRowXfShift = 16;

// WINDOW2 options: grid lines (bit 1) and selected (bit 9).
inline constexpr std::uint16_t kWindow2Default = 1206;
inline constexpr std::uint16_t kWindow2GridLines = 0x0002;
inline constexpr std::uint16_t kWindow2Selected = 0x0200;

// WINDOW1 flags: scroll bars and sheet tabs shown.
inline constexpr std::uint16_t kWindow1Flags = 0x38;

// SETUP flags.
enum SetupFlags : std::uint16_t {
  kSetupLeftToRight = 0x0001, kSetupPortrait = 0x0002, kSetupNoColor = 0x0008, kSetupDraft = 0x0010,
  kSetupNotes = 0x0020, kSetupUsePage = 0x0080, kSetupEndNotes = 0x0200, kSetupErrorsBlank = 0x0400,
};

// OBJ sub-records of a picture.
enum ObjSubRecord : std::uint16_t { kFtEnd = 0x00, kFtCf = 0x07, kFtPioGrbit = 0x08, kFtCmo = 0x15 };
inline constexpr std::uint16_t kObjTypePicture = 8;
inline constexpr std::uint16_t kCmoSize = 18;
inline constexpr std::uint16_t kCmoPictureFlags = 0x6011;  // locked, printable, auto fill, auto line
inline constexpr std::uint16_t kCfUnspecified = 0xFFFF;
inline constexpr std::uint16_t kPioAutoPict = 0x0001;

// FILEPASS: records whose data stays unencrypted, and the BOUNDSHEET bytes left as they are.
inline constexpr std::uint16_t kEncryptionRc4 = 1;
inline constexpr std::uint32_t kBoundSheetPlainBytes = 4;
inline constexpr std::uint32_t kRc4BlockSize = 1024;

}  // namespace rs::xls
