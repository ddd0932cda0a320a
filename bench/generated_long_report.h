// The long sample (site/reports/all_order_lines.fr3) against a generated SQLite database of any
// number of order lines (5 lines per order, 200 products, a third of them with Chinese names), and
// the process's resident memory, for the benchmarks that prepare or export it at scale.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/model/report.h"
#include "platform/database_registry.h"

namespace bench {

namespace fs = std::filesystem;

// Products, orders of five lines each and their lines; names and amounts vary like real data.
inline void GenerateDatabase(const std::string& path, int lines) {
  fs::remove(path);
  auto db = rs::db::OpenConnection({"sqlite3", path});
  const char* statements[] = {
      "CREATE TABLE products (id INTEGER PRIMARY KEY, name TEXT NOT NULL, unit_price NUMERIC(12,2) NOT NULL)",
      "CREATE TABLE orders (id INTEGER PRIMARY KEY, customer_id INTEGER NOT NULL, order_date DATE NOT NULL, "
      "shipped INTEGER NOT NULL)",
      "CREATE TABLE order_lines (id INTEGER PRIMARY KEY, order_id INTEGER NOT NULL, product_id INTEGER NOT NULL, "
      "quantity INTEGER NOT NULL, unit_price NUMERIC(12,2) NOT NULL, discount NUMERIC(4,2) NOT NULL)",
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
      "INSERT INTO products SELECT i, 'Product ' || i || CASE i % 3 WHEN 0 THEN ' 台北茶葉' ELSE ' extra long name' END, "
      "(i * 37 % 9000) / 100.0 + 1 FROM n",
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :orders) "
      "INSERT INTO orders SELECT i, i % 50 + 1, date('2020-01-01', '+' || (i / 20) || ' days'), i % 7 > 0 FROM n",
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :lines) "
      "INSERT INTO order_lines SELECT i, (i - 1) / 5 + 1, i * 13 % 200 + 1, i % 40 + 1, "
      "(i * 37 % 9000) / 100.0 + 1, (i % 4) * 0.05 FROM n",
  };
  const std::vector<rs::db::QueryParameter> counts = {{"orders", int64_t{(lines + 4) / 5}}, {"lines", int64_t{lines}}};
  for (const char* sql : statements) db->Execute(sql, counts);
}

// A line of /proc/self/status in kB: VmHWM (peak resident set size) or VmRSS (resident now).
inline long StatusKb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
  return -1;
}

inline long PeakResidentKb() { return StatusKb("VmHWM:"); }
inline long ResidentKb() { return StatusKb("VmRSS:"); }
// Lets the next PeakResidentKb start from the memory resident now.
inline void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The long sample against a generated database of `lines` order lines, removed at the end.
struct GeneratedLongReport {
  std::string db_path;
  rs::db::ConnectionRegistry registry;
  rs::engine::TfrxReport report;
  GeneratedLongReport(int lines, const char* prefix)
      : db_path((fs::temp_directory_path() / (prefix + std::to_string(getpid()) + ".sqlite")).string()) {
    GenerateDatabase(db_path, lines);
    registry.Register("demo", {"sqlite3", db_path});
    report.LoadFromFile(std::string(RS_SOURCE_DIR) + "/site/reports/all_order_lines.fr3");
    report.SetConnections(&registry);
  }
  ~GeneratedLongReport() { fs::remove(db_path); }
};

}  // namespace bench
