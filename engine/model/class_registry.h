// Creates components by class name, as templates and prepared pages name them.
// Thread-safe: the table is built once and only read afterwards.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/model/component.h"

namespace rs::engine {

// nullptr when the class is not one of the engine's.
std::unique_ptr<TfrxComponent> CreateComponent(std::string_view class_name);

// Stands for an element whose class the engine does not know: it keeps the element's class name,
// attributes and children so that writing the template back loses nothing. Never printed.
class TfrxUnknownComponent final : public TfrxComponent {
 public:
  explicit TfrxUnknownComponent(std::string class_name) : class_name_(std::move(class_name)) {}
  const char* ClassName() const override { return class_name_.c_str(); }
  std::unique_ptr<TfrxComponent> Clone() const override { return std::make_unique<TfrxUnknownComponent>(*this); }

 private:
  std::string class_name_;
};

}  // namespace rs::engine
