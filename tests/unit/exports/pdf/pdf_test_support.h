// Helpers of the PDF tests: exporting prepared pages into memory and a temporary file, and
// reading the result back with real readers: pikepdf (Debian's python3-pikepdf) for the file's
// structure, pdftotext for its text, pdftoppm for its pages as pictures, qpdf for its syntax.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/export/export_filter.h"
#include "engine/prepared/prepared_pages.h"
#include "exports/pdf/pdf_export.h"
#include "platform/file_system.h"
#include "platform/image/image.h"
#include "platform/image/picture_decoder.h"

namespace rs::engine::pdf_test {

namespace fs = std::filesystem;

inline std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int code = pclose(pipe);
  if (status) *status = code;
  return out;
}

inline bool HaveTool(const std::string& name) { return Shell("command -v " + name + " 2>/dev/null").size() > 0; }

// A fresh folder under the system's temporary folder, removed by the destructor.
class TempFolder {
 public:
  TempFolder() : path_(fs::temp_directory_path() / ("pdf_test_" + std::to_string(getpid()) + "_" + std::to_string(++count_))) {
    fs::create_directories(path_);
  }
  ~TempFolder() { fs::remove_all(path_); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  inline static int count_ = 0;
  fs::path path_;
};

// The pages exported by a PDF filter set up by `setup`, as bytes; Errors of the filter fail the
// test through `errors`.
inline std::string ExportToBytes(const TfrxPreparedPages& pages, const std::function<void(TfrxPDFExport&)>& setup = {},
                                 std::vector<std::string>* warnings = nullptr) {
  std::ostringstream out;
  TfrxPDFExport filter;
  filter.EmbeddedFonts = true;
  filter.Stream = &out;
  if (setup) setup(filter);
  ExportPages(pages, filter);
  if (warnings) *warnings = filter.Warnings;
  return out.str();
}

// What pikepdf reads from a file, one fact per line (see kProbe).
inline const char* kProbe = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
pages = list(pdf.pages)
print("pages", len(pages))
index = {p.objgen: i for i, p in enumerate(pages)}
for i, p in enumerate(pages):
    box = [float(v) for v in p.MediaBox]
    print("page", i, "%.2f" % box[2], "%.2f" % box[3])
    for a in p.obj.get("/Annots", []):
        if "/A" in a:
            print("link", i, "uri=" + bytes(a.A.URI).decode("latin-1"))
        elif "/Dest" in a:
            print("link", i, "dest=%d" % index[a.Dest[0].objgen], "y=%d" % int(a.Dest[3]))
        else:
            print("link", i, "nowhere")
objects = [o for o in pdf.objects if isinstance(o, (pikepdf.Dictionary, pikepdf.Stream))]
masks = {o.SMask.objgen for o in objects if "/SMask" in o}
for obj in objects:
    if obj.get("/Type") == "/Font" and obj.get("/Subtype") == "/Type0":
        d = obj.DescendantFonts[0]
        ff = d.FontDescriptor.get("/FontFile2")
        print("font", str(obj.BaseFont)[1:], str(d.Subtype)[1:], "embedded=%d" % (ff is not None),
              "tounicode=%d" % ("/ToUnicode" in obj))
    if obj.get("/Subtype") == "/Image" and obj.objgen not in masks:
        print("image", str(obj.get("/Filter", "/none"))[1:], str(obj.ColorSpace)[1:], int(obj.Width), int(obj.Height),
              "smask=%d" % ("/SMask" in obj))
root = pdf.Root
print("pagemode", str(root.get("/PageMode", "/none"))[1:])
def walk(item, depth):
    while item is not None:
        dest = item.get("/Dest")
        page = index.get(dest[0].objgen, -1) if dest is not None else -1
        print("outline", depth, "page=%d" % page, str(item.Title))
        if "/First" in item:
            walk(item.First, depth + 1)
        item = item.get("/Next")
if "/Outlines" in root and "/First" in root.Outlines:
    walk(root.Outlines.First, 0)
for key, value in pdf.docinfo.items():
    print("info", str(key)[1:], str(value))
)PY";

inline std::vector<std::string> Probe(const std::string& path) {
  const std::string script = path + ".probe.py";
  WriteWholeFile(script, kProbe);
  std::vector<std::string> lines;
  std::istringstream in(Shell("/usr/bin/python3 '" + script + "' '" + path + "' 2>&1"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline bool Has(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

inline int CountStarting(const std::vector<std::string>& lines, const std::string& prefix) {
  int count = 0;
  for (const std::string& l : lines) count += l.rfind(prefix, 0) == 0;
  return count;
}

inline std::string Text(const std::string& path) { return Shell("pdftotext -enc UTF-8 '" + path + "' - 2>&1"); }

// "" when qpdf finds nothing wrong, else its report.
inline std::string QpdfProblems(const std::string& path) {
  int status = 0;
  const std::string out = Shell("qpdf --check '" + path + "' 2>&1", &status);
  return status == 0 && out.find("No syntax or stream encoding errors") != std::string::npos ? std::string() : out;
}

// Page `page` (1-based) as pdftoppm draws it at `dpi`.
inline Image RenderPage(const std::string& path, int page, int dpi = 96) {
  const std::string png = path + ".page";
  Shell("pdftoppm -r " + std::to_string(dpi) + " -png -singlefile -f " + std::to_string(page) + " -l " +
        std::to_string(page) + " '" + path + "' '" + png + "' 2>&1");
  const auto bytes = ReadWholeFile(png + ".png");
  std::optional<Image> image = bytes ? DecodePicture(*bytes) : std::nullopt;
  return image ? *image : Image();
}

inline double Grey(std::uint32_t p) {
  const double a = AlphaOf(p) / 255.0;  // over white paper
  return (RedOf(p) * 0.299 + GreenOf(p) * 0.587 + BlueOf(p) * 0.114) * a + 255 * (1 - a);
}

// The largest difference of mean grey over `block` × `block` squares of two pictures of one size:
// rasterisers differ at edges (antialiasing, glyph hinting, pixel snapping) by a pixel, which
// shifts a square's mean by a few levels; a stroke, glyph or picture that is missing or more than
// a couple of pixels off moves it by tens of levels.
inline double WorstBlockDifference(const Image& a, const Image& b, int block = 16) {
  double worst = 0;
  for (int by = 0; by + block <= a.height; by += block) {
    for (int bx = 0; bx + block <= a.width; bx += block) {
      double sa = 0, sb = 0;
      for (int y = by; y < by + block; ++y)
        for (int x = bx; x < bx + block; ++x) sa += Grey(a.At(x, y)), sb += Grey(b.At(x, y));
      worst = std::max(worst, std::abs(sa - sb) / (block * block));
    }
  }
  return worst;
}

}  // namespace rs::engine::pdf_test
