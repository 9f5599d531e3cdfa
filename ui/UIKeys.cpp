/*
 * Registers the driver's "key" command, which feeds scripted typing and key presses into
 * eng::Input. A request with "text" goes to TextInput and ends there; otherwise the name is looked
 * up in a fixed table and passed to KeyDown together with the engine's root node. A malformed
 * request or an unknown name returns an error before any input is sent.
 */
#include "ui/UIKeys.h"

#include <map>

#include "engine/core/Focus.h"
#include "engine/core/Input.h"
#include "engine/driver/Driver.h"
#include "engine/loop/Engine.h"

void RegisterDriverKeys() {
  eng::Driver::Get().Register("key", [](const nlohmann::json& c) {
    using Json = eng::Driver::Json;
    auto& in = eng::Input::Get();
    eng::Node* root = eng::Engine::Get().root();
    // Text wins when a request carries both members; its "key" is then ignored.
    if (c.contains("text")) {
      if (!c["text"].is_string()) return eng::Driver::Error("key: \"text\" must be a string");
      in.TextInput(c["text"].get<std::string>());
      Json a;
      a["ok"] = true;
      return a;
    }
    // The lookup is case-sensitive, so both spellings of the arrows are listed, while "Back" or
    // "enter" is an unknown key.
    static const std::map<std::string, eng::Key> keys{
        {"back", eng::Key::Back},
        {"down", eng::Key::Down},
        {"up", eng::Key::Up},
        {"left", eng::Key::Left},
        {"right", eng::Key::Right},
        {"backspace", eng::Key::Backspace},
        {"return", eng::Key::Return},
        // The keyboard's own names; Enter is Return, Escape the back key.
        {"Left", eng::Key::Left},
        {"Right", eng::Key::Right},
        {"Up", eng::Key::Up},
        {"Down", eng::Key::Down},
        {"Enter", eng::Key::Return},
        {"Space", eng::Key::Space},
        {"Escape", eng::Key::Back},
        {"Tab", eng::Key::Tab},
        {"Shift+Tab", eng::Key::BackTab}};
    if (!c.contains("key") || !c["key"].is_string())
      return eng::Driver::Error("key needs \"key\" or \"text\"");
    auto it = keys.find(c["key"].get<std::string>());
    if (it == keys.end()) return eng::Driver::Error("key: unknown key " + c["key"].get<std::string>());
    // Read before the key, which may close what takes it.
    eng::Node* took = it->second == eng::Key::Back ? eng::Input::BackKeyTaker(root) : nullptr;
    Json a;
    a["ok"] = true;
    a["took"] = took ? Json(took->path()) : Json(nullptr);
    in.KeyDown(it->second, root);
    // Asked after KeyDown, so the reply shows the focus the key left behind.
    eng::Node* focused = eng::Focus::Get().focused();
    a["focused"] = focused ? Json(focused->path()) : Json(nullptr);
    return a;
  });
}
