/*
 * Builds the catalogue of report templates by walking the reports folder depth-first and reading
 * each template's name and description, then overlays cache latency and groups from the reports
 * file. A rebuild assembles a fresh list and swaps the shared pointer in only after every step
 * succeeded, so an exception leaves the old list in place. Readers take a snapshot pointer under
 * the lock and work on that, and lookups by file name treat "\" and "/" alike.
 */
#include "server/admin/reports_list.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "platform/file_names.h"
#include "platform/file_system.h"
#include "platform/local_time.h"
#include "platform/text/ascii_case.h"
#include "server/core/config.h"
#include "server/web/server_template.h"

namespace rs {

namespace {

// Report names of sub-folders are written with "\" in the list and may come back with "/".
bool SameReportName(std::string_view a, std::string_view b) {
  // Lengths must match first; then "Sales\a.fr3" equals "Sales/a.fr3", while every other character
  // must match exactly, case included.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return x == y || ((x == '\\' || x == '/') && (y == '\\' || y == '/'));
         });
}

bool HasFr3Extension(const std::string& name) {
  // At least one character must come before the extension, so a file named just ".fr3" is left
  // out; the extension compares without case.
  return name.size() > 4 && EqualsIgnoreCase(std::string_view(name).substr(name.size() - 4), ".fr3");
}

// Reads the name and description of a template; nullopt when it is not XML or its root is empty.
std::optional<TfrxServerReportsListItem> ReadTemplateInfo(const std::string& path, const std::string& relative,
                                                          const std::string& name, int64_t latency) {
  pugi::xml_document doc;
  if (!doc.load_file(path.c_str())) return std::nullopt;
  pugi::xml_node root = doc.document_element();
  // A root element with no child element, such as one holding only text, counts as empty and the
  // file is skipped.
  if (!root || !root.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; }))
    return std::nullopt;
  TfrxServerReportsListItem item;
  item.FileName = relative + name;
  item.ReportName = root.attribute("ReportOptions.Name").value();
  // Without the attribute, "Sales.fr3" is listed as "Sales".
  if (item.ReportName.empty()) item.ReportName = name.substr(0, name.size() - 4);
  item.Description = root.attribute("ReportOptions.Description.Text").value();
  item.CacheLatency = latency;
  return item;
}

void ScanReportsFolder(const std::string& root, const std::string& relative, int64_t latency,
                       TfrxServerReportsList::Items& items) {
  const std::string folder = root + Slashes(relative);
  std::vector<std::string> files, folders;
  for (const FolderEntry& e : ListFolder(folder)) {
    if (HasFr3Extension(e.name))
      files.push_back(e.name);
    else if (e.is_directory)
      folders.push_back(e.name);
    YieldBriefly();
  }
  // Sub-folders are scanned before the folder's own files, each set sorted without regard to case,
  // so all reports of one folder stay together in the list.
  std::sort(folders.begin(), folders.end(), LessIgnoreCase);
  for (const std::string& sub : folders) ScanReportsFolder(root, relative + sub + "\\", latency, items);
  std::sort(files.begin(), files.end(), LessIgnoreCase);
  for (const std::string& name : files) {
    if (auto item = ReadTemplateInfo(folder + name, relative, name, latency)) items.push_back(std::move(*item));
    YieldBriefly();
  }
}

int64_t DefaultLatency() { return GlobalConfig().GetNumber("server.cache.defaultlatency"); }

void ApplyReportsFile(const std::string& path, TfrxServerReportsList::Items& items) {
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_file(path.c_str());
  // A missing or unreadable reports file ends the whole rebuild with this exception.
  if (!parsed)
    throw std::runtime_error("Reports file " + path + " cannot be read: " + parsed.description());
  for (pugi::xml_node entry : doc.document_element().children()) {
    if (entry.type() != pugi::node_element) continue;
    std::string name = entry.attribute("name").value();
    auto item =
        std::find_if(items.begin(), items.end(), [&](const auto& i) { return SameReportName(i.FileName, name); });
    // Entries naming no scanned template are ignored; a second entry for the same report
    // overwrites what the first one set.
    if (item == items.end()) continue;
    std::string cache = entry.attribute("cache").value();
    if (!cache.empty()) {
      int64_t latency = 0;
      auto [end, ec] = std::from_chars(cache.data(), cache.data() + cache.size(), latency);
      // Rejects text such as "60s" or " 60"; a negative number parses and is stored as it stands.
      if (ec != std::errc() || end != cache.data() + cache.size())
        throw std::runtime_error("Reports file " + path + ": cache value '" + cache + "' of " + name +
                                 " is not a number");
      item->CacheLatency = latency;
    }
    // Assigned for every matched entry, so an entry without a groups attribute leaves the report
    // open to every group.
    item->Groups = ParseGroupNames(entry.attribute("groups").value());
  }
}

// "Sales\2020\a.fr3" gives "Sales 2020 ": the file's name taken out, "\" made blanks.
std::string HeaderOf(const std::string& file_name) {
  std::string last = file_name.substr(file_name.rfind('\\') + 1);
  std::string header = file_name;
  // Every occurrence of the last part is erased, not only the final one; with no "\" at all, rfind
  // gives npos and npos + 1 wraps to 0, so the whole name is erased and the header is empty.
  for (size_t at; !last.empty() && (at = header.find(last)) != std::string::npos;) header.erase(at, last.size());
  std::replace(header.begin(), header.end(), '\\', ' ');
  return header;
}

std::string ExpandTemplate(const std::string& name,
                           std::initializer_list<std::pair<const char*, std::string>> variables,
                           const char* link_variable = nullptr, const std::string& link_value = {}) {
  TfrxServerTemplate page;
  page.SetTemplate(name);
  for (const auto& [key, value] : variables) page.Variables().AddVariable(key, value);
  if (link_variable) page.Variables().AddLinkVariable(link_variable, link_value);
  page.Prepare();
  return page.Text();
}

bool GroupAllowed(const TfrxServerReportsListItem& item, const std::string& group) {
  // A report without groups is open to all.
  if (item.Groups.empty()) return true;
  return std::any_of(item.Groups.begin(), item.Groups.end(), [&](const auto& g) { return EqualsIgnoreCase(g, group); });
}

}  // namespace

std::vector<std::string> ParseGroupNames(const std::string& text) {
  std::vector<std::string> names;
  size_t i = 0;
  auto separator = [](char c) { return c == ';' || static_cast<unsigned char>(c) <= ' '; };
  while (i < text.size()) {
    if (separator(text[i])) {
      ++i;
      continue;
    }
    std::string name;
    // Quoted name: a doubled quote adds one quote and a single quote ends the name; a missing
    // closing quote lets the name run to the end of the text. For example "a b";c gives "a b" and
    // "c".
    if (text[i] == '"') {
      for (++i; i < text.size(); ++i) {
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            name.push_back('"');
            ++i;
            continue;
          }
          ++i;
          break;
        }
        name.push_back(text[i]);
      }
    } else {
      while (i < text.size() && !separator(text[i])) name.push_back(text[i++]);
    }
    // An empty pair of quotes yields no name.
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

void TfrxServerReportsList::SetReportsPath(const std::string& path) {
  std::lock_guard guard(lock_);
  reports_path_ = path;
}

std::string TfrxServerReportsList::ReportsPath() const {
  std::lock_guard guard(lock_);
  return reports_path_;
}

std::shared_ptr<const TfrxServerReportsList::Items> TfrxServerReportsList::Snapshot() const {
  std::lock_guard guard(lock_);
  return items_;
}

void TfrxServerReportsList::BuildListOfReports() {
  // build_lock_ keeps rebuilds one at a time, while lock_ is held only for the final swap, so
  // readers are not blocked during the scan.
  std::lock_guard build(build_lock_);
  auto items = std::make_shared<Items>();
  const std::string root = ReportsPath();
  // A missing reports folder gives an empty list, but the reports file is still applied and must
  // still be readable.
  if (DirectoryExists(root)) ScanReportsFolder(root, "", DefaultLatency(), *items);
  TfrxConfig& config = GlobalConfig();
  ApplyReportsFile(ResolvePath(config.GetValue("server.reports.reportsfile"), config.ConfigFolder()), *items);
  std::lock_guard guard(lock_);
  items_ = std::move(items);
}

void TfrxServerReportsList::GetReports4Group(const std::string& group_name, std::string& html,
                                             std::string& lines) const {
  // The snapshot keeps this list alive even if a rebuild swaps in another meanwhile.
  std::shared_ptr<const Items> items = Snapshot();
  html = ExpandTemplate("list_begin", {});
  std::string previous_header;
  for (const TfrxServerReportsListItem& item : *items) {
    if (!group_name.empty() && !GroupAllowed(item, group_name)) continue;
    // Only reports in sub-folders get headers, and a header is written once per run of equal
    // headers, which relies on the scan keeping a folder's reports together.
    if (item.FileName.find('\\') != std::string::npos) {
      std::string header = HeaderOf(item.FileName);
      if (header != previous_header) {
        html += ExpandTemplate("list_header", {{"HEADER", header}});
        previous_header = header;
      }
    }
    html += ExpandTemplate("list_line", {{"NAME", item.ReportName}, {"DESCRIPTION", item.Description}}, "FILE",
                           item.FileName);
    // One line per field: a line break of any kind (CR LF, LF, CR) becomes a blank.
    std::string description;
    for (size_t i = 0; i < item.Description.size(); ++i) {
      char c = item.Description[i];
      // A CR LF pair is skipped past its LF so it yields a single blank: "a\r\nb" becomes "a b".
      if (c == '\r' && i + 1 < item.Description.size() && item.Description[i + 1] == '\n') ++i;
      description.push_back(c == '\r' || c == '\n' ? ' ' : c);
    }
    lines.append(item.ReportName).append("\r\n").append(item.FileName).append("\r\n");
    lines.append(description).append("\r\n");
  }
  html += ExpandTemplate("list_end", {});
}

bool TfrxServerReportsList::GetGroupMembership(const std::string& file_name, const std::string& group) const {
  // An empty group passes even for a file name not in the list.
  if (group.empty()) return true;
  std::shared_ptr<const Items> items = Snapshot();
  auto item = std::find_if(items->begin(), items->end(),
                           [&](const auto& i) { return SameReportName(i.FileName, file_name); });
  return item != items->end() && GroupAllowed(*item, group);
}

int64_t TfrxServerReportsList::GetCacheLatency(const std::string& file_name) const {
  std::shared_ptr<const Items> items = Snapshot();
  auto item = std::find_if(items->begin(), items->end(),
                           [&](const auto& i) { return SameReportName(i.FileName, file_name); });
  // Unknown reports fall back to the configured default rather than 0.
  return item != items->end() ? item->CacheLatency : DefaultLatency();
}

}  // namespace rs
