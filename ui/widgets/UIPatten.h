#pragma once
// The day/night look and the three tint components that follow it.
//
//   "components": [{"type": "ThemeImageColor", "DayColor": "#FFF8EC", "NightColor": "#2A2F3A"}]
//
// A tint component takes its element's image or text when it starts, listens to PattenTypeChanged and
// applies the current look at once. It stops listening when its node goes. Nothing in the game changes
// the look, so the day look is the one shown.
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Image.h"
#include "engine/core/Text.h"

enum class UIPattenType { Day = 0, Night = 1 };

class UIPatten {
 public:
  static UIPattenType PattenType();
  // Raises PattenTypeChanged when the look changes.
  static void SetPattenType(UIPattenType type);
  static eng::Event<UIPattenType>& PattenTypeChanged();
};

// What the three components share: listening from Start until the node goes.
class ThemeTint : public eng::Component {
 public:
  void Start() override;
  void OnDestroy() override;
  virtual void Apply(UIPattenType type) = 0;

 private:
  int listener_ = 0;
};

// The colour half of the tints: the day or night colour onto the element's image or text.
template <class G>
class ThemeColor : public ThemeTint {
 public:
  eng::Color DayColor = eng::Color::White();
  eng::Color NightColor{0, 0, 0, 1};
  void Apply(UIPattenType type) override {
    if (G* g = Target()) g->color = type == UIPattenType::Night ? NightColor : DayColor;
  }

 protected:
  virtual G* Target() const = 0;
  template <class T>
  std::unique_ptr<eng::Component> CloneColors() const {
    auto c = std::make_unique<T>();
    c->DayColor = DayColor;
    c->NightColor = NightColor;
    return c;
  }
};

class ThemeImageColor : public ThemeColor<eng::Image> {
 public:
  eng::Image* m_Image = nullptr;
  void Start() override;
  std::unique_ptr<eng::Component> Clone() const override { return CloneColors<ThemeImageColor>(); }

 protected:
  eng::Image* Target() const override { return m_Image; }
};

class ThemeTextColor : public ThemeColor<eng::Text> {
 public:
  eng::Text* m_Text = nullptr;
  void Start() override;
  std::unique_ptr<eng::Component> Clone() const override { return CloneColors<ThemeTextColor>(); }

 protected:
  eng::Text* Target() const override { return m_Text; }
};

class ThemeImageSprite : public ThemeTint {
 public:
  std::string DaySprite, NightSprite;
  eng::Image* m_Image = nullptr;
  void Start() override;
  void Apply(UIPattenType type) override;
  std::unique_ptr<eng::Component> Clone() const override;
};
