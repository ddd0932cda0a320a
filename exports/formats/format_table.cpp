// The format table: one row per output format. docs/ARCHITECTURE.md, "Adding an output format",
// says how a new format gets its writer here. The rows without writer are formats whose request
// names and settings the clients and configurations already know: a request for one falls back to
// the HTML pages, as for a format that is switched off.
#include "exports/formats/output_format.h"
#include "exports/fp3/fp3_format.h"
#include "exports/html/html_format.h"
#include "exports/html5/html5_format.h"
#include "exports/image/image_format.h"
#include "exports/xls/xls_format.h"
#include "exports/rtf/rtf_format.h"
#include "exports/csv/csv_format.h"
#include "exports/txt/txt_format.h"
#include "exports/odf/odf_format.h"
#include "exports/xml/xml_format.h"
#include "exports/pdf/pdf_format.h"

namespace rs::engine {
namespace {

// ByCode, ByRequestName and ByName each return the first matching row, so the order here would
// decide any name shared by two rows; as listed, every name, request name and code appears once.
// The png row has no code and no request names, so requests never reach it. Only ByName finds it,
// because it has a writer.
std::vector<OutputFormat> BuiltInRows() {
  using K = FormatKind;
  // Rows only describe; a format's settings are read when its writer's configure is called. Rows
  // without fixed_mime take their content type from the section's mimetype setting. Only xml lets
  // a setting name its extension, and only xls is always_on. The two browser_result rows, html and
  // html5, have no extension and share the "html" section, so one configuration section sets both
  // HTML writers. fp3 reads nothing: ReadFp3Settings returns defaults for any section.
  return {
      {.name = "fp3", .code = sfFRP, .request_names = {"fp3", "frp"}, .section = "fp3",
       .kind = K::kPreparedReport, .summary = "the prepared report itself (the default)",
       .extension = "fp3", .fixed_mime = "application/vivoredevo",
       .writer = MakeWriter(ReadFp3Settings, ExportPreparedReport)},
      {.name = "html", .code = sfHTM, .request_names = {"html", "htm"}, .section = "html", .kind = K::kGrid,
       .summary = "HTML tables: OUT report.html, its pictures in report.files/",
       .browser_result = true,
       .writer = MakeWriter(ReadHtmlTableSettings, ExportHtmlTable)},
      {.name = "html5", .code = sfHTMD, .request_names = {"html5"}, .section = "html", .kind = K::kCanvas,
       .summary = "one layered HTML5 document of all pages, pictures embedded",
       .browser_result = true,
       .writer = MakeWriter(ReadHtml5Settings, ExportHtml5)},
      {.name = "jpg", .code = sfJPG, .request_names = {"jpg"}, .section = "jpg", .kind = K::kPicturePerPage,
       .summary = "a JPEG picture per page (OUT r.jpg gives r.1.jpg, r.2.jpg, ...)",
       .extension = "jpg",
       .writer = PictureWriter(ImageFormat::kJpeg)},
      {.name = "bmp", .code = sfBMP, .request_names = {"bmp"}, .section = "bmp", .kind = K::kPicturePerPage,
       .summary = "a BMP picture per page",
       .extension = "bmp",
       .writer = PictureWriter(ImageFormat::kBmp)},
      {.name = "gif", .code = sfGIF, .request_names = {"gif"}, .section = "gif", .kind = K::kPicturePerPage,
       .summary = "a GIF picture per page",
       .extension = "gif",
       .writer = PictureWriter(ImageFormat::kGif)},
      {.name = "tiff", .code = sfTIFF, .request_names = {"tiff", "tif"}, .section = "tiff",
       .kind = K::kPicturePerPage, .summary = "a TIFF picture per page",
       .extension = "tif",
       .writer = PictureWriter(ImageFormat::kTiff)},
      {.name = "png", .code = std::nullopt, .request_names = {}, .section = "", .kind = K::kPicturePerPage,
       .summary = "a PNG picture per page (not offered by the server)",
       .extension = "png", .fixed_mime = "image/png",
       .writer = PictureWriter(ImageFormat::kPng)},
      {.name = "pdf", .code = sfPDF, .request_names = {"pdf"}, .section = "pdf", .kind = K::kCanvas,
       .summary = "one PDF file, fonts embedded, the report's outline as bookmarks",
       .extension = "pdf",
       .writer = MakeWriter(ReadPdfSettings, ExportPdf)},
      {.name = "xml", .code = sfXML, .request_names = {"xml"}, .section = "xml", .kind = K::kGrid,
       .summary = "an Excel XML spreadsheet",
       .extension = "xml", .extension_setting = "extension",
       .writer = MakeWriter(ReadXmlSpreadsheetSettings, ExportXmlSpreadsheet)},
      {.name = "xls", .code = sfXLS, .request_names = {"xls"}, .section = "xls", .kind = K::kGrid,
       .summary = "an Excel binary workbook",
       .always_on = true, .extension = "xls", .fixed_mime = "application/vnd.ms-excel",
       .writer = MakeWriter(ReadXlsSettings, ExportXls)},
      {.name = "ods", .code = sfODS, .request_names = {"ods"}, .section = "ods", .kind = K::kGrid,
       .summary = "an OpenDocument spreadsheet",
       .extension = "ods",
       .writer = OpenDocumentWriter(OdfKind::kSpreadsheet)},
      {.name = "odt", .code = sfODT, .request_names = {"odt"}, .section = "odt", .kind = K::kGrid,
       .summary = "an OpenDocument text",
       .extension = "odt",
       .writer = OpenDocumentWriter(OdfKind::kText)},
      {.name = "rtf", .code = sfRTF, .request_names = {"rtf"}, .section = "rtf", .kind = K::kGrid,
       .summary = "one RTF document of all pages, a section per page, pictures embedded",
       .extension = "rtf",
       .writer = MakeWriter(ReadRtfSettings, ExportRtf)},
      {.name = "csv", .code = sfCSV, .request_names = {"csv"}, .section = "csv", .kind = K::kGrid,
       .summary = "comma-separated values (\";\"-separated, UTF-8 with a byte-order mark)",
       .extension = "csv",
       .writer = MakeWriter(ReadCsvSettings, ExportCsv)},
      {.name = "txt", .code = sfTXT, .request_names = {"txt"}, .section = "txt", .kind = K::kGrid,
       .summary = "plain text (UTF-8, a form feed after each page)",
       .extension = "txt",
       .writer = MakeWriter(ReadTxtSettings, ExportTxt)},
  };
}

}  // namespace

const OutputFormats& OutputFormats::BuiltIn() {
  // A function-local static is built on the first call, and C++ guarantees one initialisation even
  // when threads call at once. It lives until the program ends, so the returned reference and the
  // row pointers the lookups hand out stay valid throughout.
  static const OutputFormats formats(BuiltInRows());
  return formats;
}

}  // namespace rs::engine
