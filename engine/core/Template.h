#pragma once
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Text.h"

namespace eng {

// Creates components of a named type from their JSON in a screen template ("Animator", game scripts).
class ComponentFactory {
 public:
  using Fn = std::function<std::unique_ptr<Component>(const nlohmann::json&)>;
  static void Register(const std::string& type, Fn fn);
  static std::unique_ptr<Component> Create(const std::string& type, const nlohmann::json& j);
  static bool Has(const std::string& type);
};

// A loaded screen template: the JSON of its root node. Format: docs/TEMPLATES.md.
struct Template {
  std::string key;
  nlohmann::json root;
};

class Templates {
 public:
  // Loads by resource key ("UIPrefab/UIHomePageWindow"); none when missing or malformed.
  static std::shared_ptr<const Template> Load(const std::string& key);
  static std::shared_ptr<const Template> FromJson(std::string key, nlohmann::json root);
  // A new node tree from the template, added under parent (or returned parentless when parent is null),
  // mirrored where it lies while the language reads right to left (engine/core/Mirror.h).
  static Node* Instantiate(const Template& t, Node* parent);
  // The tree as the template lays it out, for left-to-right reading.
  static std::unique_ptr<Node> Build(const nlohmann::json& node);
  // A deep copy of an existing subtree (components that can be cloned), added under parent, in the
  // direction of where it lies.
  static Node* Clone(const Node* original, Node* parent);
  static void ClearCache();
};

// Colour from "#RRGGBB", "#RRGGBBAA" or [r, g, b, a] in 0..1.
Color ParseColor(const nlohmann::json& j, Color def = Color::White());
TextAlign ParseAlign(const std::string& s);

}  // namespace eng
