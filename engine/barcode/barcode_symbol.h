// A barcode symbol as modules: the symbology's encoder (libzint) turns the text into rows of
// dark and light modules, without quiet zones. The drawer scales them onto the view.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rs::engine {

enum class TfrxBarcodeType;

// How a symbol is laid out: linear symbols stretch over the view with their text below,
// stacked (PDF417) and matrix symbols keep their module shape.
enum class BarcodeShape { kLinear, kStacked, kMatrix };

struct BarcodeSymbol {
  BarcodeShape shape = BarcodeShape::kLinear;
  int width = 0;  // modules per row
  int rows = 0;
  std::vector<double> row_heights;  // in modules, one per row
  std::vector<bool> modules;        // row-major, width × rows; true = dark
  std::string text;                 // human-readable text with computed check digits (linear only)

  bool Dark(int x, int row) const { return modules[static_cast<size_t>(row) * width + x]; }
  double Height() const;  // sum of the row heights, in modules
};

// The symbology's name for messages and documentation ("EAN-13").
const char* BarcodeTypeName(TfrxBarcodeType type);

// Encodes `text`. Check digits the symbology needs are computed; a text that carries one must
// carry the right one. Text the symbology cannot carry raises BarcodeError whose message names
// the symbology and the reason. Thread-safe.
BarcodeSymbol EncodeBarcode(TfrxBarcodeType type, std::string_view text);

}  // namespace rs::engine
