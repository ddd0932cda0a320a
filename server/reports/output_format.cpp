#include "server/reports/output_format.h"

#include <ctime>
#include <limits>

#include "platform/code_page.h"
#include "server/core/config.h"

namespace rs {
namespace {

std::string Key(TfrxServerFormat format, const char* setting) {
  std::string key("server.exports.");
  key.append(FormatSection(format)).append(1, '.').append(setting);
  return key;
}

bool Bool(const TfrxConfig& config, TfrxServerFormat format, const char* setting) {
  return config.GetBool(Key(format, setting));
}

// A strict number, or fallback when the setting is empty.
int Number(const TfrxConfig& config, TfrxServerFormat format, const char* setting, int fallback) {
  const std::string key = Key(format, setting);
  if (config.GetValue(key).empty()) return fallback;
  const int64_t value = config.GetNumber(key);
  // A number the setting cannot hold is as wrong as one that does not parse.
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    throw ConversionError(key, config.GetValue(key));
  return static_cast<int>(value);
}

TfrxSplitType SplitTypeOf(const std::string& text) {
  if (text == "pages") return TfrxSplitType::ssRPages;
  if (text == "printonprev") return TfrxSplitType::ssPrintOnPrev;
  if (text == "rowscount") return TfrxSplitType::ssRowsCount;
  return TfrxSplitType::ssNotSplit;
}

void ReadTableSettings(const TfrxConfig& config, TfrxServerFormat f, TfrxExportSettings& s) {
  s.suppress_page_headers_footers = Bool(config, f, "continuous");
  s.empty_lines = Bool(config, f, "emptylines");
  s.export_page_breaks = Bool(config, f, "pagebreaks");
  s.wysiwyg = Bool(config, f, "wysiwyg");
  s.background = Bool(config, f, "background");
}

void ReadXmlSettings(const TfrxConfig& config, TfrxExportSettings& s) {
  ReadTableSettings(config, sfXML, s);
  s.export_styles = Bool(config, sfXML, "styles");
  s.split = SplitTypeOf(config.GetValue(Key(sfXML, "splittype")));
  if (s.split == TfrxSplitType::ssRowsCount) {
    // Setting the row count is what selects rows-count splitting in the filter.
    s.rows_count = static_cast<int>(config.GetNumber(Key(sfXML, "splitrowscount")));
    if (s.rows_count <= 0) s.split = TfrxSplitType::ssNotSplit;
  }
}

// The code pages of the text formats: UTF-8 unless the OEM code page is asked for or an ANSI code
// page is configured. A code page the host cannot convert is refused here, before any file.
void ReadTextEncoding(const TfrxConfig& config, TfrxServerFormat f, TfrxExportSettings& s) {
  s.oem_codepage = Bool(config, f, "oemcodepage");
  for (auto [key, value] : {std::pair{"server.locale.ansicodepage", &s.ansi_code_page},
                            std::pair{"server.locale.oemcodepage", &s.oem_code_page}}) {
    const std::string text = config.GetValue(key);
    if (text.empty()) continue;
    const int64_t number = config.GetNumber(key);
    if (number <= 0 || number > 65535) throw ConversionError(key, text);
    if (!IsCodePageAvailable(static_cast<int>(number))) throw CodePageError(static_cast<int>(number));
    *value = static_cast<int>(number);
  }
  s.utf8 = !s.oem_codepage && s.ansi_code_page == 0;
}

void ReadImageSettings(const TfrxConfig& config, TfrxServerFormat f, TfrxExportSettings& s) {
  s.crop_images = Bool(config, f, "crop");
  if (f != sfGIF) s.monochrome = Bool(config, f, "monochrome");
  if (f == sfJPG) s.jpeg_quality = Number(config, f, "quality", 80);
  s.resolution = Number(config, f, "resolution", 72);
  s.separate_files = !Bool(config, f, "singlefile");
}

// Browsers show no metafiles: only an explicit "emf" or "wmf" gets them.
std::string HtmlPictureFormat(const std::string& value) {
  for (const char* known : {"png", "bmp", "jpeg", "gif", "emf", "wmf"})
    if (value == known) return value;
  return "png";
}

void ReadHtmlSettings(const TfrxConfig& config, TfrxExportSettings& s) {
  s.fixed_width = config.GetBool("server.exports.html.fixedwidth");
  s.pics_in_same_folder = config.GetBool("server.exports.html.allinonefolder");
  s.picture_format = HtmlPictureFormat(config.GetValue("server.exports.html.picsformat"));
  s.export_pictures = config.GetBool("server.exports.html.pictures");
  s.html_export_styles = config.GetBool("server.exports.html.styles");
  s.background = config.GetBool("server.exports.html.background");
  s.url_target = config.GetValue("server.exports.html.urltarget");
}

}  // namespace

const char* FormatSection(TfrxServerFormat format) {
  switch (format) {
    case sfXML: return "xml";
    case sfXLS: return "xls";
    case sfRTF: return "rtf";
    case sfCSV: return "csv";
    case sfTXT: return "txt";
    case sfPDF: return "pdf";
    case sfJPG: return "jpg";
    case sfBMP: return "bmp";
    case sfTIFF: return "tiff";
    case sfGIF: return "gif";
    case sfFRP: return "fp3";
    case sfODS: return "ods";
    case sfODT: return "odt";
    case sfHTM:
    case sfHTMD: return "html";
  }
  return "html";
}

bool FormatSwitchedOn(const TfrxConfig& config, TfrxServerFormat format) {
  return format == sfXLS || Bool(config, format, "active");
}

std::optional<TfrxServerFormat> ChooseExportFormat(TfrxServerFormat requested, const TfrxConfig& config,
                                                   const std::function<bool(TfrxServerFormat)>& has_filter) {
  // The order in which the formats are tried; at most one of them matches the request.
  static constexpr TfrxServerFormat kOrder[] = {sfXML, sfXLS, sfODS, sfODT, sfRTF, sfCSV, sfTXT,
                                                sfJPG, sfBMP, sfGIF, sfTIFF, sfPDF, sfFRP};
  for (TfrxServerFormat f : kOrder)
    if (f == requested && FormatSwitchedOn(config, f) && has_filter(f)) return f;
  if (!config.GetBool("server.exports.html.active")) return std::nullopt;
  return requested == sfHTM ? sfHTM : sfHTMD;
}

TfrxExportSettings ReadExportSettings(const TfrxConfig& config, TfrxServerFormat format, bool outline_visible) {
  TfrxExportSettings s;
  s.use_file_cache = config.GetBool("server.reports.usefilecache");
  switch (format) {
    case sfXML: ReadXmlSettings(config, s); break;
    case sfODS:
    case sfODT: ReadTableSettings(config, format, s); break;
    case sfRTF:
      s.export_page_breaks = Bool(config, format, "pagebreaks");
      s.export_pictures = Bool(config, format, "pictures");
      s.wysiwyg = Bool(config, format, "wysiwyg");
      break;
    case sfCSV:
      ReadTextEncoding(config, format, s);
      s.separator = config.GetValue(Key(format, "separator"));
      if (s.separator.empty()) s.separator.assign(1, ';');
      break;
    case sfTXT:
      ReadTextEncoding(config, format, s);
      s.page_breaks = Bool(config, format, "pagebreaks");
      // Frames and blank lines are off unless the site's configuration switches them on.
      s.frames = Bool(config, format, "frames");
      s.empty_lines = Bool(config, format, "emptylines");
      break;
    case sfJPG:
    case sfBMP:
    case sfGIF:
    case sfTIFF: ReadImageSettings(config, format, s); break;
    case sfPDF:
      // Fonts are always embedded: the result must look the same on every client.
      s.background = Bool(config, format, "background");
      s.outline = Bool(config, format, "outline") && outline_visible;
      s.html_tags = Bool(config, format, "htmltags");
      s.print_optimized = Bool(config, format, "printoptimized");
      break;
    case sfHTM:
    case sfHTMD: ReadHtmlSettings(config, s); break;
    case sfXLS:
    case sfFRP: break;
  }
  return s;
}

std::string FormatExtension(const TfrxConfig& config, TfrxServerFormat format) {
  switch (format) {
    case sfXML: return config.GetValue(Key(format, "extension"));
    case sfTIFF: return "tif";
    case sfHTM:
    case sfHTMD: return {};
    default: return FormatSection(format);
  }
}

std::string FormatMime(const TfrxConfig& config, TfrxServerFormat format) {
  if (format == sfXLS) return "application/vnd.ms-excel";
  if (format == sfFRP) return "application/vivoredevo";
  return config.GetValue(Key(format, "mimetype"));
}

std::string ResultStamp(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d%H%M", &local);
  return text;
}

std::string ResultBase(std::string_view report_name) {
  if (size_t sep = report_name.find_last_of("\\/"); sep != std::string_view::npos)
    report_name.remove_prefix(sep + 1);
  std::string base(report_name);
  for (size_t at = base.find(".fr3"); at != std::string::npos; at = base.find(".fr3", at)) base.erase(at, 4);
  for (char& c : base)
    if (c == '.' || c == ' ') c = '_';
  return base;
}

std::string ResultPageName(const std::string& base, const std::string& stamp, const std::string& extension) {
  std::string page(1, '\\');  // appended piecewise: GCC 12 warns falsely on literal + string chains
  page.append(base).append(1, '_').append(stamp).append(1, '.').append(extension);
  return page;
}

std::string ImageResultPage(const std::string& base, const std::string& stamp, const std::string& extension,
                            bool separate_files) {
  std::string suffixed = separate_files ? std::string("1.") : std::string();
  suffixed.append(extension);
  return ResultPageName(base, stamp, suffixed);
}

}  // namespace rs
