/*
 * Serializes component trees to XML and reads them back, with each class's DescribeProperties
 * visit as the one description of its properties. Writing goes two ways that must give the same
 * bytes: WriteComponentXml builds pugixml nodes and AppendComponentXml appends text directly. Both
 * use AttributeWriter, which leaves out every property equal to what a freshly made object of the
 * class holds at the same position in the visit. Reading goes through ParseXml and then
 * CreateComponentXml and ReadComponentXml, which match attributes to properties by name, keep the
 * unmatched ones in UnknownAttributes and recurse into child elements under a per-thread depth
 * limit. XmlStorableText on writing and RestoreControlChars on reading let control characters
 * survive the trip.
 */
#include "engine/template/component_xml.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <sstream>
#include <unordered_map>
#include <variant>

#include "engine/model/class_registry.h"
#include "engine/model/report.h"
#include "engine/report_error.h"
#include "platform/text/base64.h"
#include "engine/template/property_values.h"
#include "platform/fonts/utf8.h"

namespace rs::engine {
namespace {

using Typed = std::variant<std::string, double, int, bool, uint32_t>;

// Records the typed values of a freshly made object: the defaults the writer leaves out.
class DefaultsCollector final : public PropertyVisitor {
 public:
  // One entry per visited property, in visit order; AttributeWriter::IsDefault later looks them up
  // by that same position.
  std::vector<Typed> values;
  bool Reading() const override { return false; }
  void Text(std::string_view, std::string& v) override { values.emplace_back(v); }
  void Number(std::string_view, double& v) override { values.emplace_back(v); }
  void Integer(std::string_view, int& v) override { values.emplace_back(v); }
  void NamedInteger(std::string_view, int& v, ValueNames) override { values.emplace_back(v); }
  void Flag(std::string_view, bool& v) override { values.emplace_back(v); }
  void Color(std::string_view, uint32_t& v) override { values.emplace_back(v); }
  void Choice(std::string_view, int& v, EnumNames) override { values.emplace_back(v); }
  void Flags(std::string_view, int& v, EnumNames) override { values.emplace_back(v); }
  void Bytes(std::string_view, std::string& v) override { values.emplace_back(v); }
};

// The defaults of a class, from a freshly made object.
std::vector<Typed> CollectDefaults(const char* class_name) {
  // An unregistered name gives no object, so TfrxUnknownComponent is made instead and unknown
  // elements still get a defaults list.
  std::unique_ptr<TfrxComponent> fresh = CreateComponent(class_name);
  if (!fresh) fresh = std::make_unique<TfrxUnknownComponent>(class_name);
  DefaultsCollector collector;
  fresh->DescribeProperties(collector);
  return std::move(collector.values);
}

// Defaults per class, made once per process; the map holds the registered classes only (every
// unknown element shares one entry), so crafted templates cannot make it grow. Each thread keeps
// the entries it used, to look them up without the lock: entries are never removed or moved.
const std::vector<Typed>* DefaultsOf(const TfrxComponent& component) {
  // A registered class's name is a literal: its address identifies the class. Unknown
  // components (whose names are their own strings) are never entered by address.
  thread_local std::unordered_map<const char*, const std::vector<Typed>*> seen;
  // Fast path: a class already seen by this thread is found by the address of its name, with no
  // lock taken.
  if (auto it = seen.find(component.ClassName()); it != seen.end()) return it->second;
  const bool unknown = dynamic_cast<const TfrxUnknownComponent*>(&component) != nullptr;
  // Every unknown component maps to the one "" key, so its defaults are collected once from
  // TfrxUnknownComponent whatever name the element had.
  const char* key = unknown ? "" : component.ClassName();
  if (auto it = seen.find(key); it != seen.end()) return it->second;
  static std::mutex mutex;
  // std::less<> lets find take a string_view without building a std::string; std::map nodes never
  // move, so the pointers cached in seen stay valid.
  static std::map<std::string, std::vector<Typed>, std::less<>> cache;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = cache.find(std::string_view(key));
  // Collected under the lock, so each key's defaults are built at most once per process even when
  // threads race.
  if (it == cache.end()) it = cache.emplace(key, CollectDefaults(unknown ? "TfrxUnknownComponent" : key)).first;
  return seen[key] = &it->second;
}

// Turns the properties that differ from the class defaults into attribute texts for Put.
class AttributeWriter : public PropertyVisitor {
 public:
  explicit AttributeWriter(const std::vector<Typed>* defaults) : defaults_(defaults) {}
  bool Reading() const override { return false; }
  void Text(std::string_view path, std::string& v) override {
    if (!IsDefault(v)) Put(path, v);
  }
  void Number(std::string_view path, double& v) override {
    if (!IsDefault(v)) Put(path, FormatNumberProperty(v));
  }
  void Integer(std::string_view path, int& v) override {
    if (!IsDefault(v)) Put(path, std::to_string(v));
  }
  // Written as the number: a template that gave numbers gets them back unchanged, and a name
  // read in comes back as its value.
  void NamedInteger(std::string_view path, int& v, ValueNames) override {
    if (!IsDefault(v)) Put(path, std::to_string(v));
  }
  void Flag(std::string_view path, bool& v) override {
    if (!IsDefault(v)) Put(path, v ? "True" : "False");
  }
  void Color(std::string_view path, uint32_t& v) override {
    if (!IsDefault(v)) Put(path, std::to_string(v));
  }
  void Choice(std::string_view path, int& v, EnumNames names) override {
    if (!IsDefault(v)) Put(path, FormatChoiceProperty(v, names));
  }
  void Flags(std::string_view path, int& v, EnumNames names) override {
    if (!IsDefault(v)) Put(path, FormatFlagsProperty(v, names));
  }
  void Bytes(std::string_view path, std::string& v) override {
    if (!IsDefault(v)) Put(path, Base64Encode(v));
  }
  virtual void Put(std::string_view path, std::string_view value) = 0;

 private:
  template <class T>
  bool IsDefault(const T& v) {
    // Every visited property uses up one slot, written or not, so slot i lines up with the i-th
    // value DefaultsCollector recorded; the third property visited compares against defaults[2].
    const size_t i = index_++;
    // No defaults, or more properties than were recorded: the value counts as changed and is
    // written.
    if (!defaults_ || i >= defaults_->size()) return false;
    // A recorded value of another type gives null here and also counts as changed.
    const T* d = std::get_if<T>(&(*defaults_)[i]);
    return d && *d == v;
  }
  const std::vector<Typed>* defaults_;
  size_t index_ = 0;
};

class XmlWriter final : public AttributeWriter {
 public:
  XmlWriter(pugi::xml_node node, const std::vector<Typed>* defaults) : AttributeWriter(defaults), node_(node) {}
  void Put(std::string_view path, std::string_view value) override {
    name_.assign(path);
    // Name and value are kept in members so the C strings handed to pugixml point at storage that
    // outlives the call.
    value_ = XmlStorableText(value);
    node_.append_attribute(name_.c_str()).set_value(value_.c_str());
  }

 private:
  pugi::xml_node node_;
  std::string name_, value_;  // pugixml takes C strings
};

}  // namespace

namespace {

// A control code c below 32 is stored as kControlBase + c: 0x01 becomes U+E001, the bytes EE 80
// 81.
constexpr char32_t kControlBase = 0xE000;

// True when the text needs no rewriting: valid UTF-8 and no byte below 32 except TAB, LF and CR.
bool StorableAsIs(std::string_view value) {
  for (char c : value)
    if (static_cast<unsigned char>(c) < 32 && c != '\t' && c != '\n' && c != '\r') return false;
  return IsValidUtf8(value);
}

}  // namespace

std::string XmlStorableText(std::string_view value) {
  value = value.substr(0, value.find('\0'));  // as pugixml's C strings end there
  // Common case: the text goes out unchanged, without decoding.
  if (StorableAsIs(value)) return std::string(value);
  const DecodedText decoded = DecodeUtf8(value);  // malformed bytes come as U+FFFD
  std::string out;
  out.reserve(value.size() + 8);
  for (char32_t c : decoded.chars)
    AppendUtf8(out, c < 32 && c != '\t' && c != '\n' && c != '\r' ? kControlBase + c : c);
  return out;
}

std::string RestoreControlChars(std::string_view value) {
  // U+E000..U+E01F are EE 80 80..EE 80 9F in UTF-8.
  if (value.size() < 3 || value.find("\xEE\x80") == std::string_view::npos) return std::string(value);
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    // Matches the three-byte form of U+E000..U+E01F; the third byte minus 0x80 is the control
    // code, so EE 80 89 gives 0x09 (TAB).
    if (i + 2 < value.size() && value[i] == '\xEE' && value[i + 1] == '\x80' &&
        static_cast<unsigned char>(value[i + 2]) >= 0x80 && static_cast<unsigned char>(value[i + 2]) <= 0x9F) {
      out += static_cast<char>(static_cast<unsigned char>(value[i + 2]) - 0x80);
      // Also steps over the two bytes just consumed, together with the loop's own increment.
      i += 2;
    } else {
      out += value[i];
    }
  }
  return out;
}

// Attribute values escaped as pugixml writes them, so both writers give the same bytes.
void AppendXmlAttributeValue(std::string& out, std::string_view value) {
  value = value.substr(0, value.find('\0'));
  std::string storable;
  // storable owns the rewritten text, so the view value stays valid for the loop below.
  if (!StorableAsIs(value)) value = storable = XmlStorableText(value);
  // Plain characters are copied as they are; '>' and the apostrophe are not escaped.
  auto plain = [](unsigned char c) { return c >= 32 && c != '&' && c != '<' && c != '"'; };
  size_t i = 0;
  while (i < value.size()) {
    size_t run = i;
    while (run < value.size() && plain(static_cast<unsigned char>(value[run]))) ++run;
    out.append(value.data() + i, run - i);  // the plain characters in one go
    if (run == value.size()) break;
    const auto c = static_cast<unsigned char>(value[run]);
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '"') {
      out += "&quot;";
    } else {
      // After XmlStorableText only TAB, LF and CR are below 32 here, always as two digits: LF (10)
      // gives "&#10;", TAB gives "&#09;".
      const char ref[] = {'&', '#', static_cast<char>('0' + c / 10), static_cast<char>('0' + c % 10), ';'};
      out.append(ref, sizeof ref);
    }
    i = run + 1;
  }
}

namespace {

// Writes ` name="value"`; the name is written without escaping.
void AppendAttribute(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  AppendXmlAttributeValue(out, value);
  out += '"';
}

class XmlTextWriter final : public AttributeWriter {
 public:
  // remember_names: keep the written names, for PutUnknown (only objects with unknown
  // attributes need it).
  XmlTextWriter(std::string& out, const std::vector<Typed>* defaults, bool remember_names)
      : AttributeWriter(defaults), out_(out), remember_names_(remember_names) {}
  void Put(std::string_view path, std::string_view value) override {
    AppendAttribute(out_, path, value);
    // Names are kept only when PutUnknown will need them, which saves the copies for most objects.
    if (remember_names_) written_.emplace_back(path);
  }
  // Adds an attribute the properties did not write (the first of a name only, as pugixml's
  // attribute() look-up does in the other writer).
  void PutUnknown(std::string_view name, std::string_view value) {
    // A property already wrote this name, or an earlier unknown attribute did, since Put records
    // it too.
    if (std::find(written_.begin(), written_.end(), name) != written_.end()) return;
    Put(name, value);
  }

 private:
  std::string& out_;
  const bool remember_names_;
  std::vector<std::string> written_;
};

// Views into the pugixml document's attribute storage; used is set once a property has claimed the
// attribute.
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
    // Text values get their control characters back from the private characters XmlStorableText
    // made.
    if (const Attribute* a = Take(path)) v = RestoreControlChars(a->value);
  }
  void Number(std::string_view path, double& v) override { Assign(path, v, ParseNumberProperty, "a number"); }
  void Integer(std::string_view path, int& v) override { Assign(path, v, ParseIntegerProperty, "a whole number"); }
  void NamedInteger(std::string_view path, int& v, ValueNames names) override {
    if (const Attribute* a = Take(path)) {
      auto parsed = ParseNamedIntegerProperty(a->value, names);
      // Fail is [[noreturn]], so the dereference below is only reached with a parsed value.
      if (!parsed) Fail(path, a->value, "a whole number or one of " + Join(names));
      v = *parsed;
    }
  }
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
      auto decoded = Base64Decode(a->value);
      // The error shows "..." in place of the encoded data.
      if (!decoded) Fail(path, "...", "base64 data");
      v = std::move(*decoded);
    }
  }

 private:
  // Returns the first attribute of that name; RefuseRepeatedAttributes has already made sure there
  // is at most one.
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
  static std::string Join(ValueNames names) {
    std::string s;
    for (const NamedValue& n : names) s += (s.empty() ? "" : ", ") + std::string(n.name);
    return s;
  }
  [[noreturn]] void Fail(std::string_view path, std::string_view value, const std::string& expected) {
    // The value in the message is cut to its first 60 bytes.
    std::string shown(value.substr(0, 60));
    throw ReportError(where_ + ": " + target_.ClassName() + " " + (target_.Name.empty() ? "" : target_.Name + " ") +
                      "property " + std::string(path) + " = \"" + shown + "\" is not " + expected);
  }
  std::vector<Attribute>& attributes_;
  const TfrxComponent& target_;
  const std::string& where_;
};

void WriteVariables(pugi::xml_node parent, const TfrxVariables& variables) {
  // A report without variables gets no Variables element at all.
  if (variables.Count() == 0) return;
  pugi::xml_node list = parent.append_child("Variables");
  for (const TfrxVariable& v : variables.Items()) {
    pugi::xml_node item = list.append_child("Variable");
    item.append_attribute("Name").set_value(v.Name.c_str());
    item.append_attribute("Value").set_value(v.Value.c_str());
  }
}

void ReadVariables(pugi::xml_node list, TfrxVariables& variables, const XmlSource& source) {
  // Comments and text between items are skipped; each element must be a Variable with a non-empty
  // Name, and a missing Value reads as an empty string.
  for (pugi::xml_node item : list.children()) {
    if (item.type() != pugi::node_element) continue;
    pugi::xml_attribute name = item.attribute("Name");
    if (std::string_view(item.name()) != "Variable" || name.empty() || !*name.value())
      throw ReportError(source.Where(item) + ": Variables may hold only <Variable Name=\"...\" Value=\"...\"/>");
    variables.SetVariable(name.value(), item.attribute("Value").value());
  }
}

// XML does not allow an attribute twice on one element; pugixml does not check it.
void RefuseRepeatedAttributes(const std::vector<Attribute>& attributes, const pugi::xml_node& node,
                              const std::string& where) {
  // Sorting a copy of the names brings equal ones together, so adjacent_find finds any repeat in
  // O(n log n); the first repeat in sorted order is named.
  if (attributes.size() < 2) return;
  std::vector<std::string_view> names;
  names.reserve(attributes.size());
  for (const Attribute& a : attributes) names.push_back(a.name);
  std::sort(names.begin(), names.end());
  const auto twice = std::adjacent_find(names.begin(), names.end());
  if (twice != names.end())
    throw ReportError(where + ": " + node.name() + ": attribute " + std::string(*twice) + " appears twice");
}

// The text form of WriteVariables, for AppendComponentXml.
void AppendVariables(std::string& out, const TfrxVariables& variables) {
  if (variables.Count() == 0) return;
  out += "<Variables>";
  for (const TfrxVariable& v : variables.Items()) {
    out += "<Variable";
    AppendAttribute(out, "Name", v.Name);
    AppendAttribute(out, "Value", v.Value);
    out += "/>";
  }
  out += "</Variables>";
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
  // The error's line comes from the offset at which pugixml stopped.
  if (!result)
    throw ReportError(source.name() + ":" + std::to_string(source.LineOf(result.offset)) + ": " +
                      result.description());
}

void WriteComponentXml(pugi::xml_node parent, const TfrxComponent& component) {
  // Unknown components carry the name of the element they were read from, so they are written back
  // under it.
  pugi::xml_node node = parent.append_child(component.ClassName());
  XmlWriter writer(node, DefaultsOf(component));
  // The visitor interface binds fields by reference for both directions; writing does not change them.
  const_cast<TfrxComponent&>(component).DescribeProperties(writer);
  for (const auto& [name, value] : component.UnknownAttributes)
    if (!node.attribute(name.c_str())) node.append_attribute(name.c_str()).set_value(XmlStorableText(value).c_str());
  // Variables come before the children, the same order AppendComponentXml writes.
  if (auto* report = dynamic_cast<const TfrxReport*>(&component)) WriteVariables(node, report->Variables);
  for (const auto& child : component.Children()) WriteComponentXml(node, *child);
}

namespace {

// "<Class attributes" of the element, without the end of the start tag.
void AppendStartTagBody(std::string& out, const TfrxComponent& component) {
  out += '<';
  out += component.ClassName();
  // Names are remembered only when there are unknown attributes to check against them.
  XmlTextWriter writer(out, DefaultsOf(component), !component.UnknownAttributes.empty());
  // The visitor interface binds fields by reference for both directions; writing does not change them.
  const_cast<TfrxComponent&>(component).DescribeProperties(writer);
  for (const auto& [attribute, value] : component.UnknownAttributes) writer.PutUnknown(attribute, value);
}

}  // namespace

void AppendComponentXml(std::string& out, const TfrxComponent& component) {
  AppendStartTagBody(out, component);
  auto* report = dynamic_cast<const TfrxReport*>(&component);
  // Self-closing exactly when WriteComponentXml's element would be empty: no child components and
  // no Variables element.
  if (component.Children().empty() && (!report || report->Variables.Count() == 0)) {
    out += "/>";
    return;
  }
  out += '>';
  if (report) AppendVariables(out, report->Variables);
  for (const auto& child : component.Children()) AppendComponentXml(out, *child);
  AppendComponentXmlEnd(out, component);
}

void AppendComponentXmlStart(std::string& out, const TfrxComponent& component) {
  AppendStartTagBody(out, component);
  out += '>';
}

void AppendComponentXmlEnd(std::string& out, const TfrxComponent& component) {
  out += "</";
  out += component.ClassName();
  out += '>';
}

namespace {
// Deeper nesting than any real report has: a guard against crafted files exhausting the stack.
constexpr int kMaxDepth = 64;
// Per thread, so reads running on different threads count their depth apart.
thread_local int read_depth = 0;

struct DepthGuard {
  DepthGuard(const XmlSource& source, const pugi::xml_node& node) {
    if (++read_depth > kMaxDepth) {
      // A constructor that throws never reaches the destructor, so the increment is undone here
      // first.
      --read_depth;
      throw ReportError(source.Where(node) + ": objects nested more than " + std::to_string(kMaxDepth) + " deep");
    }
  }
  ~DepthGuard() { --read_depth; }
};
}  // namespace

void ReadComponentXml(pugi::xml_node node, TfrxComponent& target, const XmlSource& source) {
  // The guard lives for the whole call, including the recursion into children through
  // CreateComponentXml, so each nested element adds one.
  DepthGuard guard(source, node);
  const std::string where = source.Where(node);
  std::vector<Attribute> attributes;
  // Views into the pugixml document, valid only while it lives.
  for (pugi::xml_attribute a : node.attributes()) attributes.push_back({a.name(), a.value()});
  // Checked before matching, so Take's first match is the only match.
  RefuseRepeatedAttributes(attributes, node, where);
  XmlReader reader(attributes, target, where);
  target.DescribeProperties(reader);
  // Attributes no property claimed are kept, so writing puts them back.
  for (const Attribute& a : attributes)
    if (!a.used) target.UnknownAttributes.emplace_back(a.name, a.value);

  auto* report = dynamic_cast<TfrxReport*>(&target);
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    // Variables is special only under a report; anywhere else an element of that name becomes a
    // component like any other.
    if (report && std::string_view(child.name()) == "Variables") {
      ReadVariables(child, report->Variables, source);
      continue;
    }
    target.AddChild(CreateComponentXml(child, source));
  }
}

std::unique_ptr<TfrxComponent> CreateComponentXml(pugi::xml_node node, const XmlSource& source) {
  std::unique_ptr<TfrxComponent> component = CreateComponent(node.name());
  // An unregistered class becomes a TfrxUnknownComponent that keeps the element name.
  if (!component) component = std::make_unique<TfrxUnknownComponent>(node.name());
  ReadComponentXml(node, *component, source);
  return component;
}

std::string XmlDocumentToString(const pugi::xml_document& doc) {
  std::ostringstream out;
  // Indented with two spaces, in pugixml's default format, as UTF-8.
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

}  // namespace rs::engine
