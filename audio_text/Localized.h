#pragma once
// Components that put the current language on a screen. Screen templates place them:
//
//   "text": {"text": "Settings"}, "components": [{"type": "LocalizedText"}]
//
// Each finds its label (or image) on its own node and refreshes when it starts and whenever its
// node becomes active again. LocalizedText's key defaults to the label's own text as the template
// wrote it, so a template only marks the label.
#include <string>

#include "engine/core/Image.h"
#include "engine/core/Text.h"

class LocalizedText : public eng::Component {
 public:
  std::string key;
  eng::Text* text = nullptr;

  // The label becomes GetText(key) with the label's current text as the fallback.
  void Refresh();
  void Start() override { Refresh(); }
  void OnEnable() override { Refresh(); }
  std::unique_ptr<eng::Component> Clone() const override;
  // Every LocalizedText under root (a language picked after the screens were built).
  static void RefreshAll(eng::Node* root);
};

class LocalizedAffixText : public eng::Component {
 public:
  std::string key, prefix, suffix;
  eng::Text* text = nullptr;

  void Refresh();
  void Start() override { Refresh(); }
  void OnEnable() override { Refresh(); }
  std::unique_ptr<eng::Component> Clone() const override;
};

class ForAndroidText : public eng::Component {
 public:
  eng::Text* text = nullptr;

  void Refresh();
  void Start() override { Refresh(); }
  void OnEnable() override { Refresh(); }
  std::unique_ptr<eng::Component> Clone() const override;
};

// Swaps its image for the current language's image of the same name, when there is one.
class LocalizedImage : public eng::Component {
 public:
  eng::Image* image = nullptr;

  void Refresh();
  void Start() override { Refresh(); }
  void OnEnable() override { Refresh(); }
  std::unique_ptr<eng::Component> Clone() const override;
};

// Lets screen templates name the four components.
void RegisterLocalizedComponents();
