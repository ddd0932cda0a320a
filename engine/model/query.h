// TfrxQuery: a dataset the template declares. Its SQL runs through a named database connection
// (the report's connection unless ConnectionName is set); ":Name" marks a parameter whose value
// comes from the TfrxQueryParam child of that name. A query with Master re-runs for each record
// of the master dataset, so its parameters may read the master's fields.
#pragma once

#include <string>

#include "engine/model/component.h"

namespace rs::engine {

enum class TfrxParamType { ptAuto, ptString, ptInteger, ptFloat, ptDate };

class TfrxQueryParam final : public TfrxComponent {
 public:
  RS_COMPONENT_CLASS(TfrxQueryParam)
  void DescribeProperties(PropertyVisitor& v) override;
  std::string Expression;  // evaluated when the query opens
  TfrxParamType DataType = TfrxParamType::ptAuto;
};

class TfrxQuery final : public TfrxComponent {
 public:
  RS_COMPONENT_CLASS(TfrxQuery)
  void DescribeProperties(PropertyVisitor& v) override;
  std::string SQL;
  std::string ConnectionName;
  std::string Master;  // name of the master dataset, empty for none
};

}  // namespace rs::engine
