// Reads a cross-tab view's dataset into its matrix: field values for TfrxDBCrossView, expressions
// evaluated per record for TfrxCrossView. The dataset's current record is restored afterwards,
// so a cross-tab may sit on a band of the dataset it summarises.
#pragma once

#include "engine/crosstab/cross_tab_matrix.h"

namespace rs::engine {

class DataSet;
class ExpressionContext;

// Raises ReportError for a missing field, a malformed expression, an unknown cell function or a
// dimension beyond the limit; the caller adds the view's name.
CrossTabMatrix FillCrossTab(const TfrxCustomCrossView& view, DataSet* dataset, ExpressionContext& context,
                            bool pascal_strings);

}  // namespace rs::engine
