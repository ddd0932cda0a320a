// Base of every object of a report: the report itself, pages, bands, views, datasets, dialog
// controls. A component owns its children; the parent pointer is a non-owning back link.
// Components are not thread-safe; one report (and its objects) belongs to one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/model/property_visitor.h"

namespace rs::engine {

class TfrxComponent {
 public:
  TfrxComponent() = default;
  TfrxComponent(const TfrxComponent& other);  // deep copy of the children; the copy has no parent
  TfrxComponent& operator=(const TfrxComponent&) = delete;
  virtual ~TfrxComponent() = default;

  virtual const char* ClassName() const = 0;
  virtual std::unique_ptr<TfrxComponent> Clone() const = 0;
  // Lists the properties (see PropertyVisitor); derived classes call the base first.
  virtual void DescribeProperties(PropertyVisitor& v);

  std::string Name;
  double Left = 0, Top = 0, Width = 0, Height = 0;  // report units (96 per inch), relative to the parent
  int Tag = 0;
  // Attributes a reader did not recognise, kept in order so that writing back loses nothing.
  std::vector<std::pair<std::string, std::string>> UnknownAttributes;

  TfrxComponent* Parent() const { return parent_; }
  const std::vector<std::unique_ptr<TfrxComponent>>& Children() const { return children_; }
  TfrxComponent* AddChild(std::unique_ptr<TfrxComponent> child);
  template <class T>
  T* Add() {
    return static_cast<T*>(AddChild(std::make_unique<T>()));
  }
  std::unique_ptr<TfrxComponent> RemoveChild(const TfrxComponent* child);
  void ClearChildren() { children_.clear(); }

  // Depth-first search of the descendants by name (exact); nullptr when there is none.
  TfrxComponent* FindObject(std::string_view name) const;
  // Position on the page: the sum of the offsets of this object and its parents below the page.
  double AbsLeft() const;
  double AbsTop() const;
  // The page this object sits on, or nullptr.
  virtual bool IsPage() const { return false; }

 private:
  TfrxComponent* parent_ = nullptr;
  std::vector<std::unique_ptr<TfrxComponent>> children_;
};

// Declares ClassName and Clone for a concrete component class.
#define RS_COMPONENT_CLASS(Type)                                                       \
  const char* ClassName() const override { return #Type; }                             \
  std::unique_ptr<TfrxComponent> Clone() const override { return std::make_unique<Type>(*this); }

// Visits the descendants of root depth-first in document order (root itself not included).
template <class F>
void ForEachDescendant(const TfrxComponent& root, F&& f) {
  for (const auto& child : root.Children()) {
    f(*child);
    ForEachDescendant(*child, f);
  }
}

}  // namespace rs::engine
