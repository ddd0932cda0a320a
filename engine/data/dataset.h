// Datasets as the band engine walks them: rows of typed values with a cursor. A query dataset
// runs its statement when opened and fetches the rows in batches as the cursor reaches them, so
// a report starts printing before the last row has come. The rows fetched stay while the dataset
// is open, compactly and beyond a memory limit in a file (row_store.h), so a data band may look
// one row ahead (group ends) and a second pass can start over. Not thread-safe: one report run
// uses it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/data/row_store.h"
#include "engine/value.h"

namespace rs::db {
class Connection;
class RowCursor;
}  // namespace rs::db

namespace rs::engine {

class TfrxQuery;

class DataSet {
 public:
  explicit DataSet(std::string name);
  ~DataSet();
  const std::string& Name() const { return name_; }

  // The memory the rows may take before they go to a file in folder; 0: no limit (see RowStore).
  void SetMemoryLimit(size_t bytes, std::string folder);

  void SetRows(std::vector<std::string> columns, std::vector<std::vector<Value>> rows);
  // The rows to come from the statement's cursor, fetched as the dataset is walked. The cursor
  // is released once its last row is fetched, or when the dataset closes: it must not outlive
  // its connection.
  void SetCursor(std::unique_ptr<db::RowCursor> cursor);
  void Close();
  bool Active() const { return active_; }

  void First() { cursor_ = 0; }
  void Next() { ++cursor_; }
  bool Eof() const { return !HasRow(cursor_); }
  size_t RecNo() const { return cursor_; }  // 0-based
  void SetRecNo(size_t row) { cursor_ = row; }
  // Whether there is a row `row` (0-based), fetching up to it when needed: the way to walk a
  // dataset without fetching all of it first.
  bool HasRow(size_t row) const;
  // Fetches every row still to come.
  size_t RecordCount() const;

  int FieldIndex(std::string_view field) const;  // ignoring ASCII case; -1 when absent
  // The current row's value; null past the end. Raises ReportError for an unknown field.
  Value FieldValue(std::string_view field) const;
  // The current row's value of column `index` (from FieldIndex); null past the end.
  Value FieldAt(size_t index) const {
    return index < columns_.size() && HasRow(cursor_) ? rows_.Get(cursor_, index) : Value();
  }
  const std::vector<std::string>& Columns() const { return columns_; }

  const RowStore& Rows() const { return rows_; }

 private:
  bool FetchBatch() const;

  std::string name_;
  std::vector<std::string> columns_;
  mutable RowStore rows_;
  mutable std::unique_ptr<db::RowCursor> source_;  // while rows are still to come
  size_t cursor_ = 0;
  bool active_ = false;
};

// Runs the query's SQL with the given parameter values and opens the dataset on its rows.
// Raises ReportError naming the query for database errors, also those of later fetches.
struct QueryParameterValue {
  std::string name;
  Value value;
};
void OpenQuery(DataSet& dataset, const TfrxQuery& query, db::Connection& connection,
               const std::vector<QueryParameterValue>& parameters);

}  // namespace rs::engine
