#include "ui/UIErrorScreen.h"

#include <nlohmann/json.hpp>

#include "audio_text/LanguageManager.h"
#include "engine/core/Button.h"
#include "engine/core/Template.h"
#include "engine/core/Text.h"
#include "engine/loop/Engine.h"
#include "engine/util/Log.h"
#include "ui/UINavigation.h"

namespace {

constexpr const char* kName = "UIErrorScreen";

eng::Node* build() {
  // Above every layer, taking every tap: nothing of a half-built screen below can be reached.
  auto root = eng::Templates::Build(nlohmann::json::parse(R"({
    "name": "UIErrorScreen", "stretch": true,
    "canvas": {"override": true, "layer": "Tip", "order": 30000},
    "image": {"color": "#1C1C24"},
    "children": [
      {"name": "tx_Message", "anchor": [0.5, 0.5], "pos": [0, 180], "size": [900, 700],
       "text": {"size": 44, "color": "#FFFFFF", "align": "center", "wrap": true, "minSize": 28}},
      {"name": "btn_Next", "anchor": [0.5, 0.5], "pos": [0, -400], "size": [520, 150],
       "image": {"color": "#3D7BD9"}, "button": true,
       "children": [{"name": "tx_Next", "stretch": true,
                     "text": {"size": 48, "color": "#FFFFFF", "align": "center", "raycast": false}}]}
    ]})"));
  return eng::Engine::Get().root()->addChild(std::move(root));
}

void setWay(eng::Node* panel, bool home) {
  eng::Node* next = panel->find("btn_Next");
  next->find("tx_Next")->get<eng::Text>()->text = LanguageManager::GetText(home ? "Back to home" : "Quit");
  auto* button = next->get<eng::Button>();
  button->onClick.RemoveAll();
  button->onClick.Add(
      [home] {
        eng::Node* shown = UIErrorScreen::Shown();
        if (!home) {
          eng::Engine::Get().RequestQuit();
          return;
        }
        const std::string message = shown->find("tx_Message")->get<eng::Text>()->text;
        eng::Node::Destroy(shown);
        auto& homePage = UINavigation::Get().homePage;
        if (homePage && homePage()) return;
        // The home page cannot be built either (its own failure shows the panel again): all that
        // is left is to leave.
        UIErrorScreen::Show(message);
        setWay(UIErrorScreen::Shown(), false);
      },
      panel);
}

}  // namespace

namespace UIErrorScreen {

eng::Node* Shown() {
  // One torn down by its own button lingers until the frame ends; it is not the one shown.
  for (auto& c : eng::Engine::Get().root()->children())
    if (c->name() == kName && !c->isDestroyed()) return c.get();
  return nullptr;
}

void Show(const std::string& message) {
  eng::Node* panel = Shown();
  const bool fresh = !panel;
  if (fresh) panel = build();
  panel->find("tx_Message")->get<eng::Text>()->text = message;
  if (fresh) setWay(panel, true);
  eng::Log::Infof("UIErrorScreen: shown: {0}", message);
}

}  // namespace UIErrorScreen
