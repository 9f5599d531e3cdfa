#pragma once
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Owner.h"

namespace eng {

// Something the renderer draws for its node. Graphics catch taps when raycastTarget is set.
class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;
  unsigned kindBits() const override { return kGraphic; }
};

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

class Image : public Graphic {
 public:
  std::string sprite;  // sprite name in the catalogue, or a path under data/Textures
  FillMethod fillMethod = FillMethod::None;
  float fillAmount = 1.f;  // 0..1, used when fillMethod is not None
  int fillOrigin = 0;      // Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top; Radial: 0 top
  bool fillClockwise = true;
  bool preserveAspect = false;
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Image>(*this); }
};

enum class TextAlign { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

class Text : public Graphic {
 public:
  Text() { raycastTarget = false; }
  std::string text;
  float fontSize = 40.f;  // reference px
  TextAlign alignment = TextAlign::Center;
  bool bold = false;
  bool wrap = true;
  float lineSpacing = 1.f;
  // Shrinks the font, down to minSize, until the text fits the node's rect (wrapping where it wraps);
  // at minSize a word wider than the rect is cut, and lines that still do not fit end in "…".
  // Templates' labels fit unless they say otherwise.
  bool bestFit = false;
  float minSize = 0;  // reference px; 0: 60% of fontSize, but not below 28 (or fontSize when smaller)
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Text>(*this); }
};

// Multicast event: listeners are called in the order added; ids let one be removed. A listener added
// with an owner (see Owner.h) is dropped once its owner is gone, and is never called after that.
template <class... Args>
class Event {
 public:
  using Fn = std::function<void(Args...)>;
  int Add(Fn f, Owner owner = {}) {
    if (!owner.Alive()) return 0;
    listeners_.push_back({next_, std::move(f), std::move(owner)});
    return next_++;
  }
  void Remove(int id) {
    std::erase_if(listeners_, [id](auto& l) { return l.id == id; });
  }
  void RemoveAll() { listeners_.clear(); }
  // Live listeners only.
  std::size_t size() const {
    std::size_t n = 0;
    for (auto& l : listeners_) n += l.owner.Alive() ? 1 : 0;
    return n;
  }
  void Invoke(Args... args) const {
    std::erase_if(listeners_, [](auto& l) { return !l.owner.Alive(); });
    auto copy = listeners_;  // listeners may change the list while being called
    for (auto& l : copy)
      if (l.owner.Alive()) l.fn(args...);  // an earlier listener may have ended this one's owner
  }

 private:
  struct Listener {
    int id;
    Fn fn;
    Owner owner;
  };
  mutable std::vector<Listener> listeners_;
  int next_ = 1;
};

// The language texts are shaped for (fonts for Han text, digits). The presenter follows it; the
// localization sets it when it picks the game's language.
struct TextSettings {
  static void SetLanguage(const std::string& code);
  static const std::string& Language();
  static Event<const std::string&>& LanguageChanged();
};

// A tap target with a click event. While pressed it shows at pressedScale of its size (1: no
// feedback). A button with backKey set is what the back key presses while it shows: the topmost
// one in drawing order (a pop-up's close button, a panel's back arrow).
class Button : public Component {
 public:
  static constexpr float kPressedScale = 0.92f;

  Event<> onClick;
  bool interactable = true;
  float pressedScale = kPressedScale;
  bool backKey = false;
  // Cloned buttons start without listeners: listeners belong to the code that wires the screen.
  std::unique_ptr<Component> Clone() const override {
    auto b = std::make_unique<Button>();
    b->interactable = interactable;
    b->pressedScale = pressedScale;
    b->backKey = backKey;
    return b;
  }
};

class CanvasGroup : public Component {
 public:
  float alpha = 1.f;
  bool interactable = true;
  bool blocksRaycasts = true;
  unsigned kindBits() const override { return kGroup; }
  std::unique_ptr<Component> Clone() const override { return std::make_unique<CanvasGroup>(*this); }
};

// A drawing canvas: with overrideSorting it starts a new batch ordered by sorting layer, then order.
class Canvas : public Component {
 public:
  bool overrideSorting = false;
  std::string sortingLayerName = "Default";
  int sortingOrder = 0;
  unsigned kindBits() const override { return kCanvas; }
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Canvas>(*this); }
  // The canvas's own on/off switch (separate from the node's active flag).
  bool isOn() const { return enabled; }
};

// Sorting layers, back to front. Unknown names sort as "Default".
const std::vector<std::string>& SortingLayers();
void SetSortingLayers(std::vector<std::string> names);
int SortingLayerIndex(const std::string& name);

class LayoutElement : public Component {
 public:
  bool ignoreLayout = false;
  float preferredHeight = -1;  // < 0: use the rect's height
  std::unique_ptr<Component> Clone() const override { return std::make_unique<LayoutElement>(*this); }
};

struct Padding {
  float left = 0, right = 0, top = 0, bottom = 0;
};

// Stacks active children top to bottom. With fitHeight it sizes itself to its children.
class VerticalLayoutGroup : public Component {
 public:
  float spacing = 0;
  Padding padding;
  TextAlign childAlignment = TextAlign::Top;  // horizontal placement: Left / Center / Right families
  bool controlChildWidth = false;             // stretch children to the inner width
  bool fitHeight = false;
  void Apply();  // positions the children now
  unsigned kindBits() const override { return kLayout; }
  std::unique_ptr<Component> Clone() const override { return std::make_unique<VerticalLayoutGroup>(*this); }
};

// Clips drawing and taps of its subtree to its rect.
class RectMask : public Component {
 public:
  unsigned kindBits() const override { return kMask; }
  std::unique_ptr<Component> Clone() const override { return std::make_unique<RectMask>(*this); }
};

// A small particle emitter; positions are in the node's local space.
class ParticleEffect : public Component {
 public:
  struct Particle {
    Vec2 pos, vel;
    float age = 0, life = 1, size = 20, rotation = 0, spin = 0;
  };
  // Emitter settings.
  std::string sprite;
  Color startColor = Color::White();
  Color endColor{1, 1, 1, 0};
  float duration = 1.f;  // seconds of emission
  bool loop = false;
  float rate = 30.f;  // particles per second
  int burst = 0;      // particles emitted at once on Play
  float lifetime = 0.8f;
  float speedMin = 100, speedMax = 300;  // px per second
  float sizeStart = 24, sizeEnd = 8;
  float gravity = 0;   // px per second^2, downwards
  float spread = 360;  // degrees around straight up
  bool playOnAwake = false;

  void Play();
  void Stop(bool clear = false);
  bool IsPlaying() const { return emitting_ || !particles_.empty(); }
  const std::vector<Particle>& particles() const { return particles_; }
  void Update(float dt) override;
  bool WantsUpdate() const override { return true; }
  unsigned kindBits() const override { return kParticles | kAnimates; }
  bool IsAnimating() const override { return IsPlaying(); }
  std::unique_ptr<Component> Clone() const override;

 private:
  bool emitting_ = false;
  float elapsed_ = 0, carry_ = 0;
  std::vector<Particle> particles_;
  void Emit();
};

// Turns its node at a constant speed (spinners, rays).
class Spin : public Component {
 public:
  float degreesPerSecond = -180.f;
  void Update(float dt) override {
    node()->rt.rotation += degreesPerSecond * dt;
    Node::markChanged();
  }
  bool WantsUpdate() const override { return true; }
  unsigned kindBits() const override { return kAnimates; }
  bool IsAnimating() const override { return enabled; }
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Spin>(*this); }
};

}  // namespace eng
