// The one description of a component's properties that the template reader, the template writer
// and the prepared-pages serializer all walk. Each component lists its properties once, by dotted
// path ("Font.Name", "Frame.LeftLine.Width"), binding the path to the field that holds it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace rs::engine {

using EnumNames = std::span<const char* const>;

// A whole number some of whose values have names (cursor -21 is "crHandPoint").
struct NamedValue {
  const char* name;
  int value;
};
using ValueNames = std::span<const NamedValue>;

// A visitor sees each property in the order the component describes them, and may read or
// assign the bound field. Implementations are not thread-safe; use one per walk.
class PropertyVisitor {
 public:
  virtual ~PropertyVisitor() = default;

  // True while properties are assigned from outside (reading a template): components use it to
  // give dependent fields their inherited values before the more specific paths are visited.
  virtual bool Reading() const = 0;

  virtual void Text(std::string_view path, std::string& value) = 0;
  virtual void Number(std::string_view path, double& value) = 0;
  virtual void Integer(std::string_view path, int& value) = 0;
  virtual void NamedInteger(std::string_view path, int& value, ValueNames names) = 0;  // number or name
  virtual void Flag(std::string_view path, bool& value) = 0;
  virtual void Color(std::string_view path, uint32_t& value) = 0;            // 0x00BBGGRR, 0x1FFFFFFF = none
  virtual void Choice(std::string_view path, int& value, EnumNames names) = 0;  // enum by name
  virtual void Flags(std::string_view path, int& bits, EnumNames names) = 0;    // set: bit i = names[i]
  virtual void Bytes(std::string_view path, std::string& value) = 0;           // binary, base64 in text
};

template <class E>
void VisitEnum(PropertyVisitor& v, std::string_view path, E& value, EnumNames names) {
  int i = static_cast<int>(value);
  v.Choice(path, i, names);
  value = static_cast<E>(i);
}

}  // namespace rs::engine
