/*
 * Implements the behaviour every component shares: listing the common fields, owning children with
 * back links, searching by name and computing page coordinates.
 */
#include "engine/model/component.h"

#include <algorithm>

namespace rs::engine {

// The copy's parent link stays null. Each child is copied through its own Clone, so derived fields
// survive and every copied child points back to this copy, not to the original.
TfrxComponent::TfrxComponent(const TfrxComponent& other)
    : Name(other.Name),
      Left(other.Left),
      Top(other.Top),
      Width(other.Width),
      Height(other.Height),
      Tag(other.Tag),
      UnknownAttributes(other.UnknownAttributes) {
  children_.reserve(other.children_.size());
  for (const auto& child : other.children_) AddChild(child->Clone());
}

void TfrxComponent::DescribeProperties(PropertyVisitor& v) {
  v.Text("Name", Name);
  v.Number("Left", Left);
  v.Number("Top", Top);
  v.Number("Width", Width);
  v.Number("Height", Height);
  v.Integer("Tag", Tag);
}

TfrxComponent* TfrxComponent::AddChild(std::unique_ptr<TfrxComponent> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  return children_.back().get();
}

std::unique_ptr<TfrxComponent> TfrxComponent::RemoveChild(const TfrxComponent* child) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
  if (it == children_.end()) return nullptr;
  std::unique_ptr<TfrxComponent> removed = std::move(*it);
  children_.erase(it);
  removed->parent_ = nullptr;
  return removed;
}

// Each child is checked before its subtree, so when two objects share a name, the first in
// document order wins.
TfrxComponent* TfrxComponent::FindObject(std::string_view name) const {
  for (const auto& child : children_) {
    if (child->Name == name) return child.get();
    if (TfrxComponent* found = child->FindObject(name)) return found;
  }
  return nullptr;
}

// The walk stops at a page, so the page's own Left is not added: a memo at 10 in a band at 20 on a
// page gives 30.
double TfrxComponent::AbsLeft() const {
  double x = 0;
  for (const TfrxComponent* c = this; c && !c->IsPage(); c = c->parent_) x += c->Left;
  return x;
}

double TfrxComponent::AbsTop() const {
  double y = 0;
  for (const TfrxComponent* c = this; c && !c->IsPage(); c = c->parent_) y += c->Top;
  return y;
}

}  // namespace rs::engine
