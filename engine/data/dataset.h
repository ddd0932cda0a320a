// Datasets as the band engine walks them: rows of typed values with a cursor. A query dataset
// fetches its rows through a database connection when opened; rows stay in memory while the
// dataset is open, so a data band may look one row ahead (group ends) and a second pass can
// start over. Not thread-safe: one report run uses it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/value.h"

namespace rs::db {
class Connection;
}

namespace rs::engine {

class TfrxQuery;

class DataSet {
 public:
  explicit DataSet(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }

  void SetRows(std::vector<std::string> columns, std::vector<std::vector<Value>> rows);
  void Close();
  bool Active() const { return active_; }

  void First() { cursor_ = 0; }
  void Next() { ++cursor_; }
  bool Eof() const { return cursor_ >= rows_.size(); }
  size_t RecNo() const { return cursor_; }  // 0-based
  void SetRecNo(size_t row) { cursor_ = row; }
  size_t RecordCount() const { return rows_.size(); }

  int FieldIndex(std::string_view field) const;  // ignoring ASCII case; -1 when absent
  // The current row's value; null past the end. Raises ReportError for an unknown field.
  Value FieldValue(std::string_view field) const;
  // The current row's value of column `index` (from FieldIndex); null past the end.
  Value FieldAt(size_t index) const {
    return cursor_ < rows_.size() && index < rows_[cursor_].size() ? rows_[cursor_][index] : Value();
  }
  const std::vector<std::string>& Columns() const { return columns_; }

 private:
  std::string name_;
  std::vector<std::string> columns_;
  std::vector<std::vector<Value>> rows_;
  size_t cursor_ = 0;
  bool active_ = false;
};

// Runs the query's SQL with the given parameter values and fills the dataset.
// Raises ReportError naming the query for database errors.
struct QueryParameterValue {
  std::string name;
  Value value;
};
void OpenQuery(DataSet& dataset, const TfrxQuery& query, db::Connection& connection,
               const std::vector<QueryParameterValue>& parameters);

}  // namespace rs::engine
