/*
 * Registers a factory for each widget type name, so that a JSON entry can become a component. A
 * factory made by add creates the component with its C++ defaults, then a fill function copies
 * over the keys it finds. RegisterWidgetComponents holds the table of types and the keys they
 * read.
 */
#include "ui/widgets/Widgets.h"

#include "engine/core/Template.h"
#include "ui/EvaluateController.h"
#include "ui/widgets/CanvasSortingSetter.h"
#include "ui/widgets/EndlessSpinner.h"
#include "ui/widgets/Placeholder.h"
#include "ui/widgets/PopupAnimation.h"
#include "ui/widgets/SlideSwitch.h"
#include "ui/widgets/StarSequence.h"
#include "ui/widgets/TeaCupController.h"
#include "ui/widgets/TextField.h"
#include "ui/widgets/UIPatten.h"

namespace {

using nlohmann::json;

// Leaves out untouched when the key is missing or null, and also when the type is wrong, because
// get throws before the assignment. The value out already holds is therefore the default.
template <class T>
void read(const json& j, const char* key, T& out) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return;
  try {
    out = it->get<T>();
  } catch (const json::exception&) {
  }
}

void readColor(const json& j, const char* key, eng::Color& out) {
  if (auto it = j.find(key); it != j.end()) out = eng::ParseColor(*it, out);
}

// The fill function is captured by value, so it lives on in the registered factory after add
// returns.
template <class T, class F>
void add(const char* type, F fill) {
  eng::ComponentFactory::Register(type, [fill](const json& j) {
    auto c = std::make_unique<T>();
    fill(*c, j);
    return c;
  });
}

template <class T>
void addTint(const char* type) {
  add<T>(type, [](T& c, const json& j) {
    readColor(j, "DayColor", c.DayColor);
    readColor(j, "NightColor", c.NightColor);
  });
}

}  // namespace

void RegisterWidgetComponents() {
  // A function-local static is initialised once, even with several threads calling, so a repeated
  // call registers nothing again.
  static const bool done = [] {
    add<SlideSwitch>("SlideSwitch", [](SlideSwitch& c, const json& j) {
      read(j, "isOn", c.isOn);
      read(j, "knob", c.knobPath);
      read(j, "fill", c.fillPath);
      read(j, "click", c.clickPath);
    });
    add<PopupAnimation>("PopupAnimation", [](PopupAnimation& c, const json& j) {
      read(j, "Bg", c.bgPath);
      read(j, "PopupContainer", c.containerPath);
    });
    add<CanvasSortingSetter>("CanvasSortingSetter", [](CanvasSortingSetter& c, const json& j) {
      read(j, "sortingLayerName", c.sortingLayerName);
      read(j, "sortingOrder", c.sortingOrder);
    });
    addTint<ThemeImageColor>("ThemeImageColor");
    addTint<ThemeTextColor>("ThemeTextColor");
    add<ThemeImageSprite>("ThemeImageSprite", [](ThemeImageSprite& c, const json& j) {
      read(j, "DaySprite", c.DaySprite);
      read(j, "NightSprite", c.NightSprite);
    });
    add<TeaCupController>("TeaCupController", [](TeaCupController& c, const json& j) {
      read(j, "platform", c.platformPath);
      read(j, "teaPot", c.teaPotPath);
      // One entry that is not a string makes the whole conversion throw, and the list then stays
      // empty.
      read(j, "teaCups", c.teaCupPaths);
      read(j, "rideSpeed", c.rideSpeed);
    });
    add<EndlessSpinner>("EndlessSpinner",
                        [](EndlessSpinner& c, const json& j) { read(j, "spinEnabled", c.spinEnabled); });
    add<StarSequence>("StarSequence", [](StarSequence& c, const json& j) {
      // Read into a list first because starPaths has a fixed size. With one entry "A" the slots
      // become "A", "" and "", and Bind skips the empty ones; entries past the third are dropped.
      std::vector<std::string> paths;
      read(j, "starFX", paths);
      for (std::size_t i = 0; i < c.starPaths.size(); ++i) c.starPaths[i] = i < paths.size() ? paths[i] : "";
      // Brings back the default names, which the loop has just blanked, when the list is missing
      // or empty.
      if (paths.empty()) c.starPaths = {"Star0", "Star1", "Star2"};
      // Taken as given here; StarSequence::Bind clamps it to the array's size.
      read(j, "starCount", c.starCount);
      read(j, "interval", c.interval);
    });
    add<testaa>("testaa", [](testaa& c, const json& j) {
      read(j, "teaaa", c.buttonPath);
      read(j, "textaassd", c.textPath);
      read(j, "imageaassd", c.imagePath);
    });
    add<TextField>("TextField", [](TextField& c, const json& j) {
      read(j, "label", c.labelPath);
      read(j, "placeholder", c.placeholder);
    });
    add<EvaluateController>("EvaluateController", [](EvaluateController& c, const json& j) {
      read(j, "selectedSprite", c.selectedSprite);
      read(j, "noSelectedSprite", c.noSelectedSprite);
    });
    return true;
  }();
  (void)done;
}
