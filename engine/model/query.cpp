/*
 * Describes query parameters and queries for the shared property walk, each after the base
 * component's properties.
 */
#include "engine/model/query.h"

namespace rs::engine {
namespace {
// Kept in TfrxParamType order, because VisitEnum passes the enum's integer value as the index into
// these names.
const char* const kParamTypes[] = {"ptAuto", "ptString", "ptInteger", "ptFloat", "ptDate"};
}

void TfrxQueryParam::DescribeProperties(PropertyVisitor& v) {
  TfrxComponent::DescribeProperties(v);
  v.Text("Expression", Expression);
  VisitEnum(v, "DataType", DataType, kParamTypes);
}

void TfrxQuery::DescribeProperties(PropertyVisitor& v) {
  TfrxComponent::DescribeProperties(v);
  v.Text("SQL", SQL);
  v.Text("ConnectionName", ConnectionName);
  v.Text("Master", Master);
}

}  // namespace rs::engine
