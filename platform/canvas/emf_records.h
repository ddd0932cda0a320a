// Record types, constants and layouts of the Enhanced Metafile Format (the published EMF
// specification, [MS-EMF]) that the metafile canvas writes and the metafile player reads. Both
// include this one header, so writer and reader cannot disagree.
//
// All values are little-endian. Every record starts with Type (u32) and Size (u32, a multiple
// of 4, header included). Offsets below are from the start of the record.
//
//  Record (type)                 Layout after Type, Size
//  ---------------------------   -----------------------------------------------------------------
//  HEADER (1)                    8 rclBounds RECTL (device pixels, inclusive), 24 rclFrame RECTL
//                                (0.01 mm), 40 dSignature " EMF", 44 nVersion 0x10000, 48 nBytes,
//                                52 nRecords, 56 nHandles u16, 58 reserved u16, 60 nDescription
//                                (WCHARs), 64 offDescription, 68 nPalEntries, 72 szlDevice (px),
//                                80 szlMillimeters, 88 cbPixelFormat, 92 offPixelFormat,
//                                96 bOpenGL, 100 szlMicrometers; 108 description (UTF-16)
//  POLYBEZIER, POLYGON,          8 rclBounds, 24 count u32, 28 POINTL[count] (i32 x, y)
//  POLYLINE, POLYBEZIERTO,
//  POLYLINETO (2-6)
//  ...16 forms (85-89)           8 rclBounds, 24 count u32, 28 POINTS[count] (i16 x, y)
//  SETWINDOWEXTEX (9), SETWINDOWORGEX (10), SETVIEWPORTEXTEX (11), SETVIEWPORTORGEX (12),
//  MOVETOEX (27)                 8 x i32, 12 y i32
//  EOF (14)                      8 nPalEntries, 12 offPalEntries, 16 nSizeLast (= Size)
//  SETMAPMODE (17), SETBKMODE (18), SETPOLYFILLMODE (19), SETSTRETCHBLTMODE (21),
//  SETTEXTALIGN (22), SETTEXTCOLOR (24), SETBKCOLOR (25), RESTOREDC (34, i32 relative),
//  SELECTOBJECT (37), DELETEOBJECT (40), SETARCDIRECTION (57)
//                                8 one u32 value
//  INTERSECTCLIPRECT (30)        8 rclClip RECTL (logical units)
//  SAVEDC (33), BEGINPATH (59), ENDPATH (60), CLOSEFIGURE (61), ABORTPATH (68)   no fields
//  SETWORLDTRANSFORM (35)        8 XFORM: eM11, eM12, eM21, eM22, eDx, eDy (f32 each)
//  MODIFYWORLDTRANSFORM (36)     8 XFORM, 32 iMode (1 identity, 2 left multiply, 3 right, 4 set)
//  CREATEPEN (38)                8 ihPen, 12 LOGPEN: style u32, width POINTL (x used), COLORREF
//  CREATEBRUSHINDIRECT (39)      8 ihBrush, 12 LOGBRUSH32: style u32, COLORREF, hatch u32
//  ELLIPSE (42), RECTANGLE (43)  8 rclBox RECTL (logical units)
//  ARC (45)                      8 rclBox, 24 ptlStart, 32 ptlEnd (radial end points)
//  FILLPATH (62), STROKEANDFILLPATH (63), STROKEPATH (64)   8 rclBounds
//  EXTSELECTCLIPRGN (75)         8 cbRgnData, 12 iMode (1 and, 5 copy), 16 RGNDATA: header
//                                (dwSize 32, iType 1, nCount, nRgnSize, rcBound) + RECTL[nCount],
//                                device units; no data with copy mode resets the clip
//  STRETCHDIBITS (81)            8 rclBounds, 24 xDest, 28 yDest, 32 xSrc, 36 ySrc, 40 cxSrc,
//                                44 cySrc, 48 offBmiSrc, 52 cbBmiSrc, 56 offBitsSrc,
//                                60 cbBitsSrc, 64 iUsageSrc, 68 dwRop, 72 cxDest, 76 cyDest;
//                                80 BITMAPINFOHEADER (+ colour table), then the bits
//  EXTCREATEFONTINDIRECTW (82)   8 ihFont, 12 LOGFONTW: lfHeight i32, lfWidth, lfEscapement,
//                                lfOrientation, lfWeight, 32 italic u8, underline, strikeout,
//                                charset, out precision, clip precision, quality, pitch and
//                                family, 40 lfFaceName WCHAR[32]; 104 full name WCHAR[64], style
//                                WCHAR[32], version, style size, match, reserved, vendor id,
//                                culture, PANOSE (10 bytes), 2 padding (LogFontPanose, 332 bytes)
//  EXTTEXTOUTW (84)              8 rclBounds, 24 iGraphicsMode, 28 exScale f32, 32 eyScale f32,
//                                36 EMRTEXT: ptlReference, 44 nChars, 48 offString, 52 fOptions,
//                                56 rcl RECTL, 72 offDx; string (UTF-16) and Dx array (i32 per
//                                character, or per character an x, y pair with ETO_PDY)
//  EXTCREATEPEN (95)             8 ihPen, 12 offBmi, 16 cbBmi, 20 offBits, 24 cbBits, 28 LOGPENEX:
//                                style u32, width u32, brush style u32, COLORREF, hatch u32,
//                                nStyleEntries u32, style entries u32[]
//  POLYPOLYLINE (7),             8 rclBounds, 24 nPolys u32, 28 nPoints u32 (total), 32 counts
//  POLYPOLYGON (8)               u32[nPolys], then POINTL[nPoints]; ...16 forms (90, 91) POINTS
//  ANGLEARC (41)                 8 ptlCenter, 16 nRadius u32, 20 eStartAngle f32, 24 eSweepAngle
//                                f32 (degrees, counter-clockwise)
//  ROUNDRECT (44)                8 rclBox, 24 szlCorner (width, height of the corner ellipse)
//  CHORD (46), PIE (47),         as ARC: 8 rclBox, 24 ptlStart, 32 ptlEnd
//  ARCTO (55)
//  POLYDRAW (56)                 8 rclBounds, 24 count u32, 28 POINTL[count], then a type byte
//                                per point (1 close, 2 line, 4 Bézier, 6 move); POLYDRAW16 (92)
//                                with POINTS
//  SELECTCLIPPATH (67)           8 iMode
//  FILLRGN (71)                  8 rclBounds, 24 cbRgnData, 28 ihBrush, 32 RGNDATA (logical units)
//  BITBLT (76), STRETCHBLT (77), 8 rclBounds, 24 xDest, 28 yDest, 32 cxDest, 36 cyDest,
//  MASKBLT (78), ALPHABLEND      40 dwRop (ALPHABLEND: BLENDFUNCTION bytes op, flags, constant
//  (114), TRANSPARENTBLT (116)   alpha, format; TRANSPARENTBLT: the transparent COLORREF),
//                                44 xSrc, 48 ySrc, 52 xformSrc (24), 76 crBkColorSrc,
//                                80 iUsageSrc, 84 offBmiSrc, 88 cbBmiSrc, 92 offBitsSrc,
//                                96 cbBitsSrc; STRETCHBLT, ALPHABLEND, TRANSPARENTBLT then
//                                100 cxSrc, 104 cySrc; MASKBLT then the mask bitmap (100..127)
#pragma once

#include <cstdint>

namespace rs::emf {

enum RecordType : std::uint32_t {
  kHeader = 1,
  kPolyBezier = 2,
  kPolygon = 3,
  kPolyline = 4,
  kPolyBezierTo = 5,
  kPolylineTo = 6,
  kPolyPolyline = 7,
  kPolyPolygon = 8,
  kSetWindowExtEx = 9,
  kSetWindowOrgEx = 10,
  kSetViewportExtEx = 11,
  kSetViewportOrgEx = 12,
  kEof = 14,
  kSetMapMode = 17,
  kSetBkMode = 18,
  kSetPolyFillMode = 19,
  kSetStretchBltMode = 21,
  kSetTextAlign = 22,
  kSetTextColor = 24,
  kSetBkColor = 25,
  kMoveToEx = 27,
  kIntersectClipRect = 30,
  kSaveDc = 33,
  kRestoreDc = 34,
  kSetWorldTransform = 35,
  kModifyWorldTransform = 36,
  kSelectObject = 37,
  kCreatePen = 38,
  kCreateBrushIndirect = 39,
  kDeleteObject = 40,
  kAngleArc = 41,
  kEllipse = 42,
  kRectangle = 43,
  kRoundRect = 44,
  kArc = 45,
  kChord = 46,
  kPie = 47,
  kLineTo = 54,
  kArcTo = 55,
  kPolyDraw = 56,
  kSetArcDirection = 57,
  kBeginPath = 59,
  kEndPath = 60,
  kCloseFigure = 61,
  kFillPath = 62,
  kStrokeAndFillPath = 63,
  kStrokePath = 64,
  kSelectClipPath = 67,
  kAbortPath = 68,
  kFillRgn = 71,
  kExtSelectClipRgn = 75,
  kBitBlt = 76,
  kStretchBlt = 77,
  kMaskBlt = 78,
  kStretchDiBits = 81,
  kExtCreateFontIndirectW = 82,
  kExtTextOutW = 84,
  kPolyBezier16 = 85,
  kPolygon16 = 86,
  kPolyline16 = 87,
  kPolyBezierTo16 = 88,
  kPolylineTo16 = 89,
  kPolyPolyline16 = 90,
  kPolyPolygon16 = 91,
  kPolyDraw16 = 92,
  kExtCreatePen = 95,
  kAlphaBlend = 114,
  kTransparentBlt = 116,
};

inline constexpr std::uint32_t kSignature = 0x464D4520;  // " EMF"
inline constexpr std::uint32_t kVersion = 0x10000;
inline constexpr std::uint32_t kHeaderSize = 108;        // with both header extensions
inline constexpr std::uint32_t kExtTextOutFixedSize = 76;
inline constexpr std::uint32_t kStretchDiBitsFixedSize = 80;
inline constexpr std::uint32_t kBitBltFixedSize = 100;
inline constexpr std::uint32_t kStretchBltFixedSize = 108;
inline constexpr std::uint32_t kLogFontPanoseSize = 320;
inline constexpr std::uint32_t kBitmapInfoHeaderSize = 40;

// Mapping modes.
enum : std::uint32_t { kMmText = 1, kMmLoMetric = 2, kMmHiMetric = 3, kMmLoEnglish = 4, kMmHiEnglish = 5,
                       kMmTwips = 6, kMmIsotropic = 7, kMmAnisotropic = 8 };
// Background modes, fill modes, arc directions.
enum : std::uint32_t { kTransparent = 1, kOpaque = 2 };
enum : std::uint32_t { kAlternate = 1, kWinding = 2 };
enum : std::uint32_t { kCounterClockwise = 1, kClockwise = 2 };
// Text alignment bits.
enum : std::uint32_t { kTaUpdateCp = 1, kTaRight = 2, kTaCenter = 6, kTaBottom = 8, kTaBaseline = 24 };
// ExtTextOut options.
enum : std::uint32_t { kEtoOpaque = 0x2, kEtoClipped = 0x4, kEtoGlyphIndex = 0x10, kEtoRtlReading = 0x80,
                       kEtoPdy = 0x2000 };
// Graphics modes.
enum : std::uint32_t { kGmCompatible = 1, kGmAdvanced = 2 };
// ModifyWorldTransform modes.
enum : std::uint32_t { kMwtIdentity = 1, kMwtLeftMultiply = 2, kMwtRightMultiply = 3, kMwtSet = 4 };
// Region modes.
enum : std::uint32_t { kRgnAnd = 1, kRgnOr = 2, kRgnXor = 3, kRgnDiff = 4, kRgnCopy = 5 };
// Pen style bits.
enum : std::uint32_t { kPsNull = 5, kPsStyleMask = 0xF, kPsEndCapMask = 0xF00, kPsJoinMask = 0xF000,
                       kPsGeometric = 0x10000 };
// Brush styles.
enum : std::uint32_t { kBsSolid = 0, kBsNull = 1, kBsHatched = 2 };
// Bitmaps.
enum : std::uint32_t { kBiRgb = 0, kBiBitfields = 3, kDibRgbColors = 0 };
// Raster operations of the bitmap records that show the source bitmap, fill with the brush, or
// leave the destination as it is.
enum : std::uint32_t { kSrcCopy = 0x00CC0020, kSrcInvert = 0x00660046, kSrcAnd = 0x008800C6, kSrcPaint = 0x00EE0086,
                       kPatCopy = 0x00F00021, kDstCopy = 0x00AA0029 };
// PolyDraw point types.
enum : std::uint8_t { kPtCloseFigure = 1, kPtLineTo = 2, kPtBezierTo = 4, kPtMoveTo = 6 };
// BLENDFUNCTION.AlphaFormat: the source has per-pixel (premultiplied) alpha.
inline constexpr std::uint8_t kAcSrcAlpha = 1;
// Stock objects are selected with handle values that have the top bit set.
inline constexpr std::uint32_t kStockObject = 0x80000000;
enum : std::uint32_t { kWhiteBrush = 0, kLightGrayBrush = 1, kGrayBrush = 2, kDarkGrayBrush = 3, kBlackBrush = 4,
                       kNullBrush = 5, kWhitePen = 6, kBlackPen = 7, kNullPen = 8, kSystemFont = 13 };

}  // namespace rs::emf
