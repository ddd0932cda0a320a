// A generated SQLite database of order lines for the benchmarks: 200 products, orders of five
// lines each (twenty orders a day from 2020-01-01), names and amounts varying like real data.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/database_registry.h"

namespace rs::bench {

inline void GenerateOrderLines(const std::string& path, int lines) {
  // Removing the file first gives an empty database, so the CREATE TABLE statements do not meet
  // tables left by an earlier run.
  std::filesystem::remove(path);
  auto db = rs::db::OpenConnection({"sqlite3", path});
  // Every third product (i % 3 == 0) gets a non-ASCII name; order i is dated 2020-01-01 plus i /
  // 20 days, and line i belongs to order (i - 1) / 5 + 1.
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
  // Orders are lines / 5 rounded up, e.g. 12 lines give 3 orders, the last with two lines; every
  // statement gets this list, though only the last two use it.
  const std::vector<rs::db::QueryParameter> counts = {{"orders", int64_t{(lines + 4) / 5}}, {"lines", int64_t{lines}}};
  for (const char* sql : statements) db->Execute(sql, counts);
}

}  // namespace rs::bench
