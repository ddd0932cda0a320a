#include "engine/barcode/barcode_symbol.h"

#include <zint.h>

#include <algorithm>
#include <memory>
#include <numeric>

#include "engine/barcode/barcode_error.h"
#include "engine/model/views.h"

namespace rs::engine {
namespace {

// How each symbology is asked of the encoder. digits > 0: a digits-only symbology whose data
// are `digits` long; one digit more is the check digit, which is verified here because the
// encoder pads or misreads other lengths (five digits would make an EAN add-on, not an error).
struct Symbology {
  TfrxBarcodeType type;
  const char* name;
  int zint;
  BarcodeShape shape;
  int input_mode;
  int digits;
};

// 2-D symbols carry the text's bytes as they are (UTF-8 stays UTF-8, as scanners expect it);
// linear ones take Unicode text, which the encoder narrows to the symbology's character set.
constexpr Symbology kSymbologies[] = {
    {TfrxBarcodeType::bcCode128, "Code 128", BARCODE_CODE128, BarcodeShape::kLinear, UNICODE_MODE, 0},
    {TfrxBarcodeType::bcEAN13, "EAN-13", BARCODE_EANX, BarcodeShape::kLinear, DATA_MODE, 12},
    {TfrxBarcodeType::bcQR, "QR Code", BARCODE_QRCODE, BarcodeShape::kMatrix, DATA_MODE, 0},
    {TfrxBarcodeType::bcCode39, "Code 39", BARCODE_CODE39, BarcodeShape::kLinear, UNICODE_MODE, 0},
    {TfrxBarcodeType::bcCode93, "Code 93", BARCODE_CODE93, BarcodeShape::kLinear, UNICODE_MODE, 0},
    {TfrxBarcodeType::bcEAN8, "EAN-8", BARCODE_EANX, BarcodeShape::kLinear, DATA_MODE, 7},
    {TfrxBarcodeType::bcUPCA, "UPC-A", BARCODE_UPCA, BarcodeShape::kLinear, DATA_MODE, 11},
    {TfrxBarcodeType::bcUPCE, "UPC-E", BARCODE_UPCE, BarcodeShape::kLinear, DATA_MODE, 0},
    {TfrxBarcodeType::bcITF14, "ITF-14", BARCODE_ITF14, BarcodeShape::kLinear, DATA_MODE, 13},
    {TfrxBarcodeType::bcInterleaved2of5, "Interleaved 2 of 5", BARCODE_C25INTER, BarcodeShape::kLinear, DATA_MODE, 0},
    {TfrxBarcodeType::bcGS1_128, "GS1-128", BARCODE_GS1_128, BarcodeShape::kLinear, GS1_MODE, 0},
    {TfrxBarcodeType::bcCodabar, "Codabar", BARCODE_CODABAR, BarcodeShape::kLinear, DATA_MODE, 0},
    {TfrxBarcodeType::bcPDF417, "PDF417", BARCODE_PDF417, BarcodeShape::kStacked, DATA_MODE, 0},
    {TfrxBarcodeType::bcDataMatrix, "DataMatrix", BARCODE_DATAMATRIX, BarcodeShape::kMatrix, DATA_MODE, 0},
    {TfrxBarcodeType::bcAztec, "Aztec", BARCODE_AZTEC, BarcodeShape::kMatrix, DATA_MODE, 0},
};

// Rows of stacked symbols are three modules high, the height the PDF417 standard recommends.
constexpr double kStackedRowHeight = 3;

const Symbology& Find(TfrxBarcodeType type) {
  for (const Symbology& s : kSymbologies)
    if (s.type == type) return s;
  return kSymbologies[0];
}

struct SymbolDeleter {
  void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using SymbolPtr = std::unique_ptr<zint_symbol, SymbolDeleter>;

[[noreturn]] void Fail(const Symbology& s, const std::string& reason) {
  throw BarcodeError(std::string(s.name) + ": " + reason);
}

// The encoder's message without its "Error NNN: " prefix.
std::string Reason(const zint_symbol& z) {
  std::string text = z.errtxt;
  if (text.rfind("Error ", 0) == 0) {
    const size_t colon = text.find(": ");
    if (colon != std::string::npos) text.erase(0, colon + 2);
  }
  return text;
}

SymbolPtr Run(const Symbology& s, std::string_view text) {
  SymbolPtr z(ZBarcode_Create());
  if (!z) throw BarcodeError("out of memory");
  z->symbology = s.zint;
  z->input_mode = s.input_mode;
  if (s.zint == BARCODE_QRCODE) z->option_1 = 2;  // error correction level M
  const int rc = ZBarcode_Encode(z.get(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (rc >= ZINT_ERROR) Fail(s, Reason(*z));
  return z;
}

void CheckDigits(const Symbology& s, std::string_view text) {
  const bool digits = std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits || (text.size() != static_cast<size_t>(s.digits) && text.size() != static_cast<size_t>(s.digits) + 1))
    Fail(s, "takes " + std::to_string(s.digits) + " digits, or " + std::to_string(s.digits + 1) +
                " with the check digit");
}

}  // namespace

double BarcodeSymbol::Height() const { return std::accumulate(row_heights.begin(), row_heights.end(), 0.0); }

const char* BarcodeTypeName(TfrxBarcodeType type) { return Find(type).name; }

BarcodeSymbol EncodeBarcode(TfrxBarcodeType type, std::string_view text) {
  const Symbology& s = Find(type);
  if (text.empty()) Fail(s, "no text to encode");
  std::string_view data = text;
  if (s.digits > 0) {
    CheckDigits(s, text);
    data = text.substr(0, s.digits);
  }
  SymbolPtr z = Run(s, data);
  BarcodeSymbol symbol;
  symbol.shape = s.shape;
  symbol.text = reinterpret_cast<const char*>(z->text);
  if (s.digits > 0 && text.size() > data.size() && symbol.text.back() != text.back())
    Fail(s, std::string("invalid check digit '") + text.back() + "', expecting '" + symbol.text.back() + "'");
  symbol.width = z->width;
  symbol.rows = z->rows;
  symbol.modules.resize(static_cast<size_t>(z->width) * z->rows);
  for (int row = 0; row < z->rows; ++row) {
    for (int x = 0; x < z->width; ++x)
      symbol.modules[static_cast<size_t>(row) * z->width + x] = (z->encoded_data[row][x >> 3] >> (x & 7)) & 1;
    const double given = z->row_height[row];
    symbol.row_heights.push_back(s.shape == BarcodeShape::kStacked ? kStackedRowHeight : given > 0 ? given : 1);
  }
  if (s.shape != BarcodeShape::kLinear) symbol.text.clear();
  return symbol;
}

}  // namespace rs::engine
