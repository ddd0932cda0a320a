// The cursor over a result read whole, for connections that cannot fetch as they go.
#include <algorithm>
#include <iterator>

#include "platform/database_connection.h"

namespace rs::db {
namespace {

class ResultCursor final : public RowCursor {
 public:
  explicit ResultCursor(QueryResult result) : result_(std::move(result)) {}
  const std::vector<std::string>& Columns() const override { return result_.columns; }
  bool Fetch(size_t max, std::vector<std::vector<DbValue>>& rows) override {
    if (next_ >= result_.rows.size()) return false;
    const size_t n = std::min(std::max<size_t>(max, 1), result_.rows.size() - next_);
    std::move(result_.rows.begin() + static_cast<ptrdiff_t>(next_),
              result_.rows.begin() + static_cast<ptrdiff_t>(next_ + n), std::back_inserter(rows));
    next_ += n;
    if (next_ == result_.rows.size()) {  // all handed over: free them now
      result_.rows = {};
      next_ = 0;
    }
    return true;
  }

 private:
  QueryResult result_;
  size_t next_ = 0;
};

}  // namespace

std::unique_ptr<RowCursor> Connection::OpenCursor(const std::string& sql, const std::vector<QueryParameter>& parameters) {
  return std::make_unique<ResultCursor>(Execute(sql, parameters));
}

}  // namespace rs::db
