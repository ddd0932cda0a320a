#include "engine/prepared/prepared_pages.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <sstream>

#include <pugixml.hpp>

#include "engine/prepared/fp3.h"
#include "engine/prepared/xml_child_splitter.h"
#include "engine/report_error.h"
#include "engine/template/component_xml.h"
#include "platform/file_system.h"

namespace rs::engine {
namespace {

std::string SerializePage(const TfrxReportPage& page) {
  std::string xml;
  AppendComponentXml(xml, page);
  xml.shrink_to_fit();  // pages are kept for the life of the report
  return xml;
}

bool IsPageElement(std::string_view element) {
  constexpr std::string_view kTag = "<TfrxReportPage";
  return element.size() > kTag.size() && element.starts_with(kTag) &&
         (element[kTag.size()] == ' ' || element[kTag.size()] == '>' || element[kTag.size()] == '/');
}

}  // namespace

TfrxPreparedPages::TfrxPreparedPages() = default;
TfrxPreparedPages::~TfrxPreparedPages() = default;
TfrxPreparedPages::TfrxPreparedPages(const TfrxPreparedPages&) = default;
TfrxPreparedPages& TfrxPreparedPages::operator=(const TfrxPreparedPages&) = default;

std::unique_ptr<TfrxReportPage> TfrxPreparedPages::GetPage(size_t index) const {
  if (index >= pages_.Count())
    throw ReportError("prepared page " + std::to_string(index + 1) + " does not exist (the report has " +
                      std::to_string(pages_.Count()) + ")");
  std::string buffer;
  const std::string_view xml = pages_.View(index, buffer);
  const XmlSource source("prepared page " + std::to_string(index + 1), xml);
  pugi::xml_document doc;
  ParseXml(doc, xml, source);
  auto page = std::make_unique<TfrxReportPage>();
  ReadComponentXml(doc.first_child(), *page, source);
  return page;
}

void TfrxPreparedPages::AddPage(const TfrxReportPage& page) { pages_.Add(SerializePage(page)); }

void TfrxPreparedPages::AddSerializedPage(std::string page_xml) {
  page_xml.shrink_to_fit();  // pages are kept for the life of the report
  pages_.Add(std::move(page_xml));
}

void TfrxPreparedPages::ReplacePage(size_t index, const TfrxReportPage& page) {
  if (index >= pages_.Count()) throw ReportError("prepared page " + std::to_string(index + 1) + " does not exist");
  pages_.Replace(index, SerializePage(page));
}

void TfrxPreparedPages::SetMemoryLimit(size_t bytes, const std::string& folder) {
  memory_folder_ = folder;
  pages_.SetMemoryLimit(bytes, folder);
}

void TfrxPreparedPages::Clear() {
  pages_.Clear();
  Outline.clear();
  Anchors.clear();
}

int TfrxPreparedPages::GetAnchorPage(std::string_view name) const {
  for (const TfrxAnchor& a : Anchors)
    if (a.Name == name) return a.Page + 1;
  return 0;
}

std::string TfrxPreparedPages::SaveToStream() const {
  std::string out;
  Fp3Writer writer(out);
  Write(writer);
  return out;
}

void TfrxPreparedPages::Write(Fp3Writer& writer) const {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("PreparedReport");
  root.append_attribute("Version").set_value(kFp3Version);
  root.append_attribute("PageCount").set_value(static_cast<unsigned long long>(pages_.Count()));
  if (!Outline.empty()) {
    pugi::xml_node outline = root.append_child("Outline");
    for (const TfrxOutlineItem& item : Outline) {
      pugi::xml_node n = outline.append_child("Item");
      n.append_attribute("Text").set_value(item.Text.c_str());
      n.append_attribute("Page").set_value(item.Page);
      n.append_attribute("Top").set_value(item.Top);
      n.append_attribute("Level").set_value(item.Level);
    }
  }
  if (!Anchors.empty()) {
    pugi::xml_node anchors = root.append_child("Anchors");
    for (const TfrxAnchor& a : Anchors) {
      pugi::xml_node n = anchors.append_child("Anchor");
      n.append_attribute("Name").set_value(a.Name.c_str());
      n.append_attribute("Page").set_value(a.Page);
      n.append_attribute("Top").set_value(a.Top);
    }
  }
  std::ostringstream xml;
  doc.save(xml, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  // Pages are already serialized: they go into the compressed stream one at a time between the
  // root element's head and its end, never all in memory at once.
  std::string head = xml.str();
  const std::string close = "</PreparedReport>";
  if (head.size() >= 2 && head.compare(head.size() - 2, 2, "/>") == 0)
    head.replace(head.size() - 2, 2, ">");
  else
    head.resize(head.size() - close.size());
  writer.Add(head);
  std::string buffer;  // a page read back from the file cache
  for (size_t i = 0; i < pages_.Count(); ++i) writer.Add(pages_.View(i, buffer));
  writer.Add(close);
  writer.Finish();
}

void TfrxPreparedPages::LoadFromStream(std::string_view bytes) { Load(bytes, true); }

void TfrxPreparedPages::LoadSavedStream(std::string_view bytes) { Load(bytes, false); }

// The XML is read a child of the root at a time as it inflates: only one page is ever parsed
// at once, and the pages go into a store under the same memory limit as this one's.
void TfrxPreparedPages::Load(std::string_view bytes, bool check_pages) {
  Clear();
  PageStore pages;
  pages.SetMemoryLimit(pages_.MemoryLimit(), memory_folder_);
  std::vector<TfrxOutlineItem> outline;
  std::vector<TfrxAnchor> anchors;
  auto child = [&](std::string_view text) {
    // A page this process saved is stored as it was written: parsing and printing it again
    // would give the same element, at the cost of most of the loading time.
    if (!check_pages && IsPageElement(text)) {
      pages.Add(std::string(text));
      return;
    }
    const XmlSource source("prepared report", text);
    pugi::xml_document doc;
    ParseXml(doc, text, source);
    pugi::xml_node node = doc.first_child();
    const std::string_view name = node.name();
    if (name == "Outline") {
      for (pugi::xml_node n : node.children("Item"))
        outline.push_back({n.attribute("Text").value(), n.attribute("Page").as_int(), n.attribute("Top").as_double(),
                           n.attribute("Level").as_int()});
    } else if (name == "Anchors") {
      for (pugi::xml_node n : node.children("Anchor"))
        anchors.push_back({n.attribute("Name").value(), n.attribute("Page").as_int(), n.attribute("Top").as_double()});
    } else if (name == "TfrxReportPage") {
      if (check_pages) {
        // Read it once now so that a damaged page is an error at load time, not during export.
        TfrxReportPage page;
        ReadComponentXml(node, page, source);
      }
      std::ostringstream out;
      node.print(out, "", pugi::format_raw, pugi::encoding_utf8);
      pages.Add(out.str());
    } else {
      throw ReportError(source.Where(node) + ": unexpected element <" + std::string(name) + "> in a prepared report");
    }
  };
  XmlChildSplitter splitter(child);
  // A damaged container is named as such even when its garbled XML fails to parse first: the
  // content's error is raised only once the whole stream has proven intact.
  std::optional<ReportError> content_error;
  DecodeFp3(bytes, [&](std::string_view piece) {
    if (content_error) return;
    try {
      splitter.Feed(piece);
    } catch (const ReportError& e) {
      content_error = e;
    }
  });
  if (content_error) throw *content_error;
  if (!splitter.Complete()) {
    // Not a whole document: let the parser say what is wrong with what there is.
    const std::string head = splitter.RootTag();
    if (head.empty()) throw ReportError("prepared report: the content is not a prepared report");
    throw ReportError("prepared report: the content ends inside an element");
  }
  std::string root_xml = splitter.RootTag();
  if (!root_xml.ends_with("/>")) root_xml = root_xml.substr(0, root_xml.size() - 1) + "/>";
  const XmlSource source("prepared report", root_xml);
  pugi::xml_document doc;
  ParseXml(doc, root_xml, source);
  pugi::xml_node root = doc.first_child();
  if (std::string_view(root.name()) != "PreparedReport")
    throw ReportError("prepared report: the content is not a prepared report");
  const size_t declared = root.attribute("PageCount").as_ullong(pages.Count());
  if (declared != pages.Count())
    throw ReportError("prepared report: " + std::to_string(declared) + " pages declared but " +
                      std::to_string(pages.Count()) + " found");
  pages_ = std::move(pages);
  Outline = std::move(outline);
  Anchors = std::move(anchors);
}

// The file is written as the pages are compressed, not held whole in memory first (35 MB for a
// report of a million lines); the header's length and check sum go in last, so a file cut short
// by a failure has none and reads as damaged.
void TfrxPreparedPages::SaveToFile(const std::string& path) const {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw ReportError("cannot write " + path);
  auto put = [&](std::string_view bytes, off_t at) {
    while (!bytes.empty()) {
      const ssize_t n = at < 0 ? write(fd, bytes.data(), bytes.size()) : pwrite(fd, bytes.data(), bytes.size(), at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw ReportError("cannot write " + path);
      bytes.remove_prefix(static_cast<size_t>(n));
      if (at >= 0) at += n;
    }
  };
  try {
    Fp3Writer writer([&](std::string_view bytes) { put(bytes, -1); });
    Write(writer);
    put(writer.Header(), 0);
  } catch (...) {
    close(fd);
    throw;
  }
  if (close(fd) != 0) throw ReportError("cannot write " + path);
}

void TfrxPreparedPages::LoadFromFile(const std::string& path) {
  auto bytes = ReadWholeFile(path);
  if (!bytes) throw ReportError("cannot read " + path);
  try {
    LoadFromStream(*bytes);
  } catch (const ReportError& e) {
    throw ReportError(path + ": " + e.what());
  }
}

}  // namespace rs::engine
