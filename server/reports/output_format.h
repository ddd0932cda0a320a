// What the export step of a report run needs to know about an output format: which format's
// filter actually runs (a format that is switched off, or whose filter is not in this build,
// falls back to the HTML pages), the filter settings from server.exports.<section>.*, the name
// of the result file and the content type of the answer.
//
// Pure functions over the configuration store; thread-safe.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "server/core/server_format.h"

namespace rs {

class TfrxConfig;

// The configuration section of a format ("xml", "jpg", "fp3", "html" for both HTML formats).
const char* FormatSection(TfrxServerFormat format);

// Whether a format's filter may run: server.exports.<section>.active is "yes" (XLS has no such
// setting and is always on).
bool FormatSwitchedOn(const TfrxConfig& config, TfrxServerFormat format);

// The format whose filter runs for a request. The requested format when it is switched on and
// has_filter says its filter exists; otherwise, with HTML switched on, sfHTM for an HTML request
// and sfHTMD for every other one; nullopt when nothing can export (HTML off as well).
// has_filter is consulted for the requested format only; the HTML fallback is returned
// whether or not its filter exists, so the caller can tell "not available" apart.
std::optional<TfrxServerFormat> ChooseExportFormat(TfrxServerFormat requested, const TfrxConfig& config,
                                                   const std::function<bool(TfrxServerFormat)>& has_filter);

enum class TfrxSplitType { ssNotSplit, ssRPages, ssPrintOnPrev, ssRowsCount };

// Every filter property the server sets, read for one format. Fields of other formats keep their
// defaults. Bool settings follow the yes/no rule, numbers are strict (ConversionError).
struct TfrxExportSettings {
  std::string page_range;  // the pagerange parameter, in the filters' own syntax
  bool use_file_cache = false;

  // Excel XML, OpenDocument
  bool suppress_page_headers_footers = false;
  bool empty_lines = false;
  bool export_page_breaks = false;
  bool export_styles = false;
  bool wysiwyg = false;
  bool background = false;
  TfrxSplitType split = TfrxSplitType::ssNotSplit;
  int rows_count = 0;  // read only for ssRowsCount; 0 or less then means ssNotSplit

  // RTF
  bool export_pictures = false;

  // CSV, TXT. Text goes out in UTF-8 unless a code page is asked for: the OEM code page
  // (oemcodepage), else the ANSI code page server.locale.ansicodepage when that is set. The code
  // pages are those of server.locale.ansicodepage / oemcodepage, 0 for the host's.
  bool oem_codepage = false;
  bool utf8 = true;
  int ansi_code_page = 0;
  int oem_code_page = 0;
  std::string separator = ";";
  bool page_breaks = false;
  bool frames = false;  // TXT; its blank lines follow empty_lines

  // Images
  bool crop_images = false;
  bool monochrome = false;
  int jpeg_quality = 80;
  int resolution = 72;
  bool separate_files = true;

  // HTML (both filters; the layered one reads only picture_format)
  bool fixed_width = true;
  bool pics_in_same_folder = true;
  bool html_export_styles = true;
  std::string url_target;
  // The picture format a browser is given: "png", "bmp", "jpeg", "gif", "emf" or "wmf". Values
  // that would give metafiles without being asked for ("jpg", empty, unknown) give "png".
  std::string picture_format = "png";

  // PDF
  bool embedded_fonts = true;
  bool outline = false;
  bool html_tags = false;
  bool print_optimized = false;
};

// Reads the settings of one format. outline_visible: the report's preview option, which PDF
// outlines also need. Throws ConversionError for a malformed number of this format.
TfrxExportSettings ReadExportSettings(const TfrxConfig& config, TfrxServerFormat format, bool outline_visible);

// The extension of a format's result file, without dot ("xml" or server.exports.xml.extension,
// "tif" for TIFF, "fp3"); empty for the HTML formats, whose result is the index file.
std::string FormatExtension(const TfrxConfig& config, TfrxServerFormat format);

// The content type sent with the result: fixed for XLS and FP3, otherwise the format's mimetype
// setting (possibly empty: the answer then derives it from the extension).
std::string FormatMime(const TfrxConfig& config, TfrxServerFormat format);

// Local date and time as YYYYMMDDHHMM.
std::string ResultStamp(std::chrono::system_clock::time_point when);

// The report's file name without folder ("\" or "/"), every ".fr3" removed, then every "." and
// blank replaced by "_": "Sales\Monthly report.2021.fr3" gives "Monthly_report_2021".
std::string ResultBase(std::string_view report_name);

// "\" + base + "_" + stamp + "." + extension: the result document, relative to the session folder.
std::string ResultPageName(const std::string& base, const std::string& stamp, const std::string& extension);

// The result document of an image export: per-page files carry ".1" before the extension.
std::string ImageResultPage(const std::string& base, const std::string& stamp, const std::string& extension,
                            bool separate_files);

}  // namespace rs
