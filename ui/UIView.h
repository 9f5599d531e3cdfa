#pragma once
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Button.h"
#include "engine/core/Canvas.h"
#include "engine/core/CanvasGroup.h"
#include "engine/core/Image.h"
#include "engine/core/Layout.h"
#include "engine/core/Node.h"
#include "engine/core/ParticleEffect.h"
#include "engine/core/RectMask.h"
#include "engine/core/Text.h"

// One element of a view, filled from the child at path below the view's root when the view is bound.
struct UIFieldAttribute {
  std::string field;  // member name, for the error log
  std::string path;
  std::string kind;  // "node" or the element type
  // Fills the member from the child; false when the child lacks the element.
  std::function<bool(eng::Node* child)> assign;
};

template <class E>
constexpr const char* UIElementKind() {
  if constexpr (std::is_same_v<E, eng::Node>)
    return "node";
  else if constexpr (requires { E::kElementName; })
    return E::kElementName;
  else if constexpr (std::is_same_v<E, eng::Image>)
    return "Image";
  else if constexpr (std::is_same_v<E, eng::Text>)
    return "Text";
  else if constexpr (std::is_same_v<E, eng::Button>)
    return "Button";
  else if constexpr (std::is_same_v<E, eng::CanvasGroup>)
    return "CanvasGroup";
  else if constexpr (std::is_same_v<E, eng::Canvas>)
    return "Canvas";
  else if constexpr (std::is_same_v<E, eng::RectMask>)
    return "RectMask";
  else if constexpr (std::is_same_v<E, eng::VerticalLayoutGroup>)
    return "VerticalLayoutGroup";
  else if constexpr (std::is_same_v<E, eng::ParticleEffect>)
    return "ParticleEffect";
  else
    return "element";
}

// A field of node type gets the child itself; a field of an element type gets that element of the child.
template <class E>
UIFieldAttribute UIField(const char* field, E*& slot, std::string path) {
  static_assert(std::is_same_v<E, eng::Node> || std::is_base_of_v<eng::Component, E>,
                "a view field is a node or an element on one");
  E** target = &slot;
  return {field, std::move(path), UIElementKind<E>(), [target](eng::Node* child) {
            if constexpr (std::is_same_v<E, eng::Node>) {
              *target = child;
            } else {
              *target = child->get<E>();
            }
            return *target != nullptr;
          }};
}

// UI_FIELD(btn_Mystery, "spr_Bg/btn_Mystery") inside a view's FieldAttributes().
#define UI_FIELD(member, path) UIField(#member, member, path)

// The screen elements of one window. Concrete views add their fields and list them with their paths.
class UIView {
 public:
  virtual ~UIView() = default;
  // The screen's root object, filled by the loader.
  eng::NodeHandle UIGo;
  // Resource path of the screen, "Resources/UIPrefab/<window>".
  virtual std::string PrefabPath() const { return ""; }
  virtual std::vector<UIFieldAttribute> FieldAttributes() { return {}; }
};
