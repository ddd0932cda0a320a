#include "engine/template/component_xml.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <sstream>
#include <variant>

#include "engine/model/class_registry.h"
#include "engine/model/report.h"
#include "engine/report_error.h"
#include "engine/template/base64.h"
#include "engine/template/property_values.h"

namespace rs::engine {
namespace {

using Typed = std::variant<std::string, double, int, bool, uint32_t>;

// Records the typed values of a freshly made object: the defaults the writer leaves out.
class DefaultsCollector final : public PropertyVisitor {
 public:
  std::vector<Typed> values;
  bool Reading() const override { return false; }
  void Text(std::string_view, std::string& v) override { values.emplace_back(v); }
  void Number(std::string_view, double& v) override { values.emplace_back(v); }
  void Integer(std::string_view, int& v) override { values.emplace_back(v); }
  void Flag(std::string_view, bool& v) override { values.emplace_back(v); }
  void Color(std::string_view, uint32_t& v) override { values.emplace_back(v); }
  void Choice(std::string_view, int& v, EnumNames) override { values.emplace_back(v); }
  void Flags(std::string_view, int& v, EnumNames) override { values.emplace_back(v); }
  void Bytes(std::string_view, std::string& v) override { values.emplace_back(v); }
};

// Defaults per class, made once per process; the map only grows, so references stay valid.
const std::vector<Typed>* DefaultsOf(const TfrxComponent& component) {
  static std::mutex mutex;
  static std::map<std::string, std::vector<Typed>, std::less<>> cache;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = cache.find(std::string_view(component.ClassName()));
  if (it != cache.end()) return &it->second;
  std::unique_ptr<TfrxComponent> fresh = CreateComponent(component.ClassName());
  if (!fresh) fresh = std::make_unique<TfrxUnknownComponent>(component.ClassName());
  DefaultsCollector collector;
  fresh->DescribeProperties(collector);
  return &cache.emplace(component.ClassName(), std::move(collector.values)).first->second;
}

class XmlWriter final : public PropertyVisitor {
 public:
  XmlWriter(pugi::xml_node node, const std::vector<Typed>* defaults) : node_(node), defaults_(defaults) {}
  bool Reading() const override { return false; }
  void Text(std::string_view path, std::string& v) override {
    if (!IsDefault(v)) Put(path, v.c_str());
  }
  void Number(std::string_view path, double& v) override {
    if (!IsDefault(v)) Put(path, FormatNumberProperty(v).c_str());
  }
  void Integer(std::string_view path, int& v) override {
    if (!IsDefault(v)) Put(path, std::to_string(v).c_str());
  }
  void Flag(std::string_view path, bool& v) override {
    if (!IsDefault(v)) Put(path, v ? "True" : "False");
  }
  void Color(std::string_view path, uint32_t& v) override {
    if (!IsDefault(v)) Put(path, std::to_string(v).c_str());
  }
  void Choice(std::string_view path, int& v, EnumNames names) override {
    if (!IsDefault(v)) Put(path, FormatChoiceProperty(v, names).c_str());
  }
  void Flags(std::string_view path, int& v, EnumNames names) override {
    if (!IsDefault(v)) Put(path, FormatFlagsProperty(v, names).c_str());
  }
  void Bytes(std::string_view path, std::string& v) override {
    if (!IsDefault(v)) Put(path, EncodeBase64(v).c_str());
  }

 private:
  template <class T>
  bool IsDefault(const T& v) {
    const size_t i = index_++;
    if (!defaults_ || i >= defaults_->size()) return false;
    const T* d = std::get_if<T>(&(*defaults_)[i]);
    return d && *d == v;
  }
  void Put(std::string_view path, const char* value) {
    node_.append_attribute(std::string(path).c_str()).set_value(value);
  }
  pugi::xml_node node_;
  const std::vector<Typed>* defaults_;
  size_t index_ = 0;
};

struct Attribute {
  std::string_view name;
  std::string_view value;
  bool used = false;
};

class XmlReader final : public PropertyVisitor {
 public:
  XmlReader(std::vector<Attribute>& attributes, const TfrxComponent& target, const std::string& where)
      : attributes_(attributes), target_(target), where_(where) {}
  bool Reading() const override { return true; }
  void Text(std::string_view path, std::string& v) override {
    if (const Attribute* a = Take(path)) v = a->value;
  }
  void Number(std::string_view path, double& v) override { Assign(path, v, ParseNumberProperty, "a number"); }
  void Integer(std::string_view path, int& v) override { Assign(path, v, ParseIntegerProperty, "a whole number"); }
  void Flag(std::string_view path, bool& v) override { Assign(path, v, ParseFlagProperty, "True or False"); }
  void Color(std::string_view path, uint32_t& v) override { Assign(path, v, ParseColorProperty, "a colour"); }
  void Choice(std::string_view path, int& v, EnumNames names) override {
    if (const Attribute* a = Take(path)) {
      auto parsed = ParseChoiceProperty(a->value, names);
      if (!parsed) Fail(path, a->value, "one of " + Join(names));
      v = *parsed;
    }
  }
  void Flags(std::string_view path, int& v, EnumNames names) override {
    if (const Attribute* a = Take(path)) {
      auto parsed = ParseFlagsProperty(a->value, names);
      if (!parsed) Fail(path, a->value, "a list of " + Join(names));
      v = *parsed;
    }
  }
  void Bytes(std::string_view path, std::string& v) override {
    if (const Attribute* a = Take(path)) {
      auto decoded = DecodeBase64(a->value);
      if (!decoded) Fail(path, "...", "base64 data");
      v = std::move(*decoded);
    }
  }

 private:
  Attribute* Take(std::string_view path) {
    for (Attribute& a : attributes_) {
      if (a.name == path) {
        a.used = true;
        return &a;
      }
    }
    return nullptr;
  }
  template <class T, class Parser>
  void Assign(std::string_view path, T& v, Parser parse, const char* expected) {
    if (const Attribute* a = Take(path)) {
      auto parsed = parse(a->value);
      if (!parsed) Fail(path, a->value, expected);
      v = *parsed;
    }
  }
  static std::string Join(EnumNames names) {
    std::string s;
    for (const char* n : names) s += (s.empty() ? "" : ", ") + std::string(n);
    return s;
  }
  [[noreturn]] void Fail(std::string_view path, std::string_view value, const std::string& expected) {
    std::string shown(value.substr(0, 60));
    throw ReportError(where_ + ": " + target_.ClassName() + " " + (target_.Name.empty() ? "" : target_.Name + " ") +
                      "property " + std::string(path) + " = \"" + shown + "\" is not " + expected);
  }
  std::vector<Attribute>& attributes_;
  const TfrxComponent& target_;
  const std::string& where_;
};

void WriteVariables(pugi::xml_node parent, const TfrxVariables& variables) {
  if (variables.Count() == 0) return;
  pugi::xml_node list = parent.append_child("Variables");
  for (const TfrxVariable& v : variables.Items()) {
    pugi::xml_node item = list.append_child("Variable");
    item.append_attribute("Name").set_value(v.Name.c_str());
    item.append_attribute("Value").set_value(v.Value.c_str());
  }
}

void ReadVariables(pugi::xml_node list, TfrxVariables& variables, const XmlSource& source) {
  for (pugi::xml_node item : list.children()) {
    if (item.type() != pugi::node_element) continue;
    pugi::xml_attribute name = item.attribute("Name");
    if (std::string_view(item.name()) != "Variable" || name.empty() || !*name.value())
      throw ReportError(source.Where(item) + ": Variables may hold only <Variable Name=\"...\" Value=\"...\"/>");
    variables.SetVariable(name.value(), item.attribute("Value").value());
  }
}

}  // namespace

XmlSource::XmlSource(std::string name, std::string_view text) : name_(std::move(name)) {
  line_starts_.push_back(0);
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') line_starts_.push_back(i + 1);
}

int XmlSource::LineOf(ptrdiff_t offset) const {
  if (offset < 0) return 0;
  auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), static_cast<size_t>(offset));
  return static_cast<int>(it - line_starts_.begin());
}

std::string XmlSource::Where(const pugi::xml_node& node) const {
  return name_ + ":" + std::to_string(LineOf(node.offset_debug()));
}

void ParseXml(pugi::xml_document& doc, std::string_view text, const XmlSource& source) {
  // Newlines inside attribute values are memo lines: keep them instead of turning them into blanks.
  const unsigned options = (pugi::parse_default & ~pugi::parse_wconv_attribute) | pugi::parse_eol;
  pugi::xml_parse_result result = doc.load_buffer(text.data(), text.size(), options, pugi::encoding_utf8);
  if (!result)
    throw ReportError(source.name() + ":" + std::to_string(source.LineOf(result.offset)) + ": " +
                      result.description());
}

void WriteComponentXml(pugi::xml_node parent, const TfrxComponent& component) {
  pugi::xml_node node = parent.append_child(component.ClassName());
  XmlWriter writer(node, DefaultsOf(component));
  // The visitor interface binds fields by reference for both directions; writing does not change them.
  const_cast<TfrxComponent&>(component).DescribeProperties(writer);
  for (const auto& [name, value] : component.UnknownAttributes)
    if (!node.attribute(name.c_str())) node.append_attribute(name.c_str()).set_value(value.c_str());
  if (auto* report = dynamic_cast<const TfrxReport*>(&component)) WriteVariables(node, report->Variables);
  for (const auto& child : component.Children()) WriteComponentXml(node, *child);
}

namespace {
// Deeper nesting than any real report has: a guard against crafted files exhausting the stack.
constexpr int kMaxDepth = 64;
thread_local int read_depth = 0;

struct DepthGuard {
  DepthGuard(const XmlSource& source, const pugi::xml_node& node) {
    if (++read_depth > kMaxDepth) {
      --read_depth;
      throw ReportError(source.Where(node) + ": objects nested more than " + std::to_string(kMaxDepth) + " deep");
    }
  }
  ~DepthGuard() { --read_depth; }
};
}  // namespace

void ReadComponentXml(pugi::xml_node node, TfrxComponent& target, const XmlSource& source) {
  DepthGuard guard(source, node);
  const std::string where = source.Where(node);
  std::vector<Attribute> attributes;
  for (pugi::xml_attribute a : node.attributes()) attributes.push_back({a.name(), a.value()});
  XmlReader reader(attributes, target, where);
  target.DescribeProperties(reader);
  for (const Attribute& a : attributes)
    if (!a.used) target.UnknownAttributes.emplace_back(a.name, a.value);

  auto* report = dynamic_cast<TfrxReport*>(&target);
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    if (report && std::string_view(child.name()) == "Variables") {
      ReadVariables(child, report->Variables, source);
      continue;
    }
    target.AddChild(CreateComponentXml(child, source));
  }
}

std::unique_ptr<TfrxComponent> CreateComponentXml(pugi::xml_node node, const XmlSource& source) {
  std::unique_ptr<TfrxComponent> component = CreateComponent(node.name());
  if (!component) component = std::make_unique<TfrxUnknownComponent>(node.name());
  ReadComponentXml(node, *component, source);
  return component;
}

std::string XmlDocumentToString(const pugi::xml_document& doc) {
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

}  // namespace rs::engine
