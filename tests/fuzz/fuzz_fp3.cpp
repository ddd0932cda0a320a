// FP3 reader: any bytes either load as prepared pages or raise ReportError. The first byte picks
// the input: the whole file as given (header, zlib stream, check sum), or the XML content alone,
// wrapped in a valid container so that the fuzzer reaches the page reader past the CRC.
// Loaded pages must save and load again with the same page count.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/prepared/fp3.h"
#include "engine/prepared/prepared_pages.h"
#include "engine/report_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string bytes = (data[0] & 1) ? rs::engine::EncodeFp3(rest) : rest;
  rs::engine::TfrxPreparedPages pages;
  try {
    pages.LoadFromStream(bytes);
  } catch (const rs::engine::ReportError&) {
    if (pages.Count() != 0) std::abort();  // a failed load leaves no pages behind
    return 0;
  }
  for (size_t i = 0; i < pages.Count(); ++i) pages.GetPage(i);
  const std::string saved = pages.SaveToStream();
  rs::engine::TfrxPreparedPages again;
  try {
    again.LoadFromStream(saved);
  } catch (const rs::engine::ReportError&) {
    std::abort();  // the writer produced what the reader refuses
  }
  if (again.Count() != pages.Count() || again.Outline != pages.Outline || again.Anchors != pages.Anchors) std::abort();
  return 0;
}
