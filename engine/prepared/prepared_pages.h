// TfrxPreparedPages: the result of preparing a report. Pages of positioned objects (a
// TfrxReportPage whose children are the printed bands, each band holding its views with their
// evaluated texts, positions relative to the page), the outline and the anchors.
//
// Finished pages are kept serialized, so that a large report costs little memory, and beyond a
// memory limit in a temporary file (SetMemoryLimit); GetPage makes a fresh copy that the caller
// owns and may change. Not thread-safe: one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/model/report_page.h"
#include "engine/prepared/page_store.h"

namespace rs::engine {

class Fp3Writer;

struct TfrxOutlineItem {
  std::string Text;
  int Page = 0;    // 0-based page index
  double Top = 0;  // position on the page, report units
  int Level = 0;   // 0 = top level
  friend bool operator==(const TfrxOutlineItem&, const TfrxOutlineItem&) = default;
};

struct TfrxAnchor {
  std::string Name;
  int Page = 0;  // 0-based page index
  double Top = 0;
  friend bool operator==(const TfrxAnchor&, const TfrxAnchor&) = default;
};

class TfrxPreparedPages {
 public:
  TfrxPreparedPages();
  ~TfrxPreparedPages();
  TfrxPreparedPages(const TfrxPreparedPages&);
  TfrxPreparedPages& operator=(const TfrxPreparedPages&);

  size_t Count() const { return pages_.Count(); }
  // A copy of page index (0-based); raises ReportError for an index out of range.
  std::unique_ptr<TfrxReportPage> GetPage(size_t index) const;
  void AddPage(const TfrxReportPage& page);
  // A page the caller has written itself as one TfrxReportPage element, exactly as
  // AppendComponentXml writes it (the band engine writes pages while printing them). Not parsed.
  void AddSerializedPage(std::string page_xml);
  void ReplacePage(size_t index, const TfrxReportPage& page);
  void Clear();
  // Pages added later beyond bytes of page text in memory go to a nameless temporary file in
  // folder (the system's temporary folder when empty); 0: all in memory. The band engine sets it
  // from EngineOptions (UseFileCache, MaxMemSize, TempDir).
  void SetMemoryLimit(size_t bytes, const std::string& folder);
  size_t MemoryBytes() const { return pages_.MemoryBytes(); }
  size_t FilePages() const { return pages_.FilePages(); }

  std::vector<TfrxOutlineItem> Outline;
  std::vector<TfrxAnchor> Anchors;
  // 1-based number of the page holding the named anchor; 0 when there is no such anchor.
  int GetAnchorPage(std::string_view name) const;

  // FP3: versioned, zlib-compressed XML of the pages, outline and anchors (docs/FP3.md).
  // Loading replaces the content; damaged or foreign data raises ReportError and leaves the
  // pages empty.
  std::string SaveToStream() const;
  void LoadFromStream(std::string_view bytes);
  // The same for bytes this process saved itself (the report cache): pages are not read into
  // objects to check them, only when they are used; a damaged page is then an error there.
  void LoadSavedStream(std::string_view bytes);
  void SaveToFile(const std::string& path) const;  // raises ReportError when it cannot write
  void LoadFromFile(const std::string& path);

 private:
  void Load(std::string_view bytes, bool check_pages);
  void Write(Fp3Writer& writer) const;

  PageStore pages_;  // one serialized TfrxReportPage element each
  std::string memory_folder_;
};

}  // namespace rs::engine
