#pragma once
// Shared by the game tests: a clean slate between tests and a private data folder with the shipped
// screens plus the test screens.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio_text/LanguageManager.h"
#include "engine/core/Button.h"
#include "engine/core/Image.h"
#include "engine/core/Text.h"
#include "engine/loop/Engine.h"
#include "engine/res/Resources.h"
#include "engine/store/SettingsStore.h"
#include "engine/timer/Timer.h"
#include "engine/tween/Tween.h"
#include "engine/util/DateTime.h"
#include "engine/util/Log.h"
#include "foundation/UserData.h"
#include "ui/UIManager.h"

namespace gametest {

namespace fs = std::filesystem;

inline void WriteFile(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// The probe screen: a background with a button, and a label beside it.
inline const char* kProbeScreen = R"({
  "name": "UIProbeWindow", "stretch": true, "canvas": {},
  "children": [
    {"name": "spr_Bg", "stretch": true, "image": {"color": "#202020"},
     "children": [{"name": "btn_Ok", "size": [200, 100], "image": {}, "button": true}]},
    {"name": "tx_Label", "text": {"text": "probe"}}
  ]})";

// A per-process copy of the shipped screens, with the test screens written fresh for every test.
inline const fs::path& DataDir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("tm_game_tests_" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d / "Resources");
    fs::copy(fs::path(TM_SOURCE_DATA_DIR) / "Resources" / "UIPrefab", d / "Resources" / "UIPrefab",
             fs::copy_options::recursive);
    fs::copy(fs::path(TM_SOURCE_DATA_DIR) / "Audio", d / "Audio", fs::copy_options::recursive);
    static const pid_t owner = ::getpid();
    std::atexit([] {
      if (::getpid() == owner) {
        std::error_code ec;
        fs::remove_all(fs::temp_directory_path() / ("tm_game_tests_" + std::to_string(owner)), ec);
      }
    });
    return d;
  }();
  return dir;
}

inline fs::path ScreenFile(const std::string& name) {
  return DataDir() / "Resources" / "UIPrefab" / (name + ".json");
}

// What the probe windows did, in order.
inline std::vector<std::string>& Journal() {
  static std::vector<std::string> j;
  return j;
}

// Everything back to a fresh run: no windows, no scene objects (kept ones too), an empty store.
inline void ResetGame() {
  auto& res = eng::Resources::Get();
  res.WaitIdleForTests();
  res.PumpCompletions();
  UIManager::ResetForTests();
  eng::Node* root = eng::Engine::Get().root();
  std::vector<eng::Node*> children;
  for (auto& c : root->children()) children.push_back(c.get());
  for (eng::Node* c : children) eng::Node::Destroy(c);
  eng::Node::FlushDestroyed();
  eng::Engine::Get().ClearScene();
  UserData::ResetForTests();
  UserData::SetSoundHooks({});
  eng::SettingsStore::Get().DeleteAll();
  eng::SettingsStore::Get().Flush();
  eng::DateTime::ClearOverride();
  res.SetDataDir(DataDir());
  WriteFile(ScreenFile("UIProbeWindow"), kProbeScreen);
  Journal().clear();
  eng::Log::TakeLines();
}

// ResetGame, and no tween, timer or node schedule left from the test before.
inline void ResetWithDeferredWork() {
  ResetGame();
  eng::TweenManager::Get().KillAll();
  eng::TimerUtility::Get().CancelAll();
  eng::NodeSchedules::Get().Clear();
}

inline std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The shipped table of a language, as the launcher would have picked it.
inline void UseLanguage(const std::string& code) {
  auto table = nlohmann::json::parse(ReadText(fs::path(TM_SOURCE_DATA_DIR) / "Langs" / code / "content"));
  LanguageManager::m_LangDict.clear();
  for (auto it = table.begin(); it != table.end(); ++it)
    LanguageManager::m_LangDict[it.key()] = it->get<std::string>();
  LanguageManager::CurrentLanguage = code;
  eng::TextSettings::SetLanguage(code);
}

inline void Frame() { eng::Engine::Get().Step(eng::Engine::kFixedDt); }

// Loads in flight have been read and their completions run.
inline void FinishLoads() {
  eng::Resources::Get().WaitIdleForTests();
  Frame();
}

inline bool Logged(const std::string& line) {
  auto lines = eng::Log::Lines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// How many log lines are exactly this one.
inline int CountLogged(const std::string& line) {
  auto lines = eng::Log::Lines();
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

inline int ErrorCount() {
  int n = 0;
  for (auto& l : eng::Log::Lines())
    if (l.rfind("ERROR: ", 0) == 0) ++n;
  return n;
}

// --- Probe windows: they write their lifecycle calls into one journal. ---

class UIProbeView : public UIView {
 public:
  eng::Image* spr_Bg = nullptr;
  eng::Button* btn_Ok = nullptr;
  eng::Text* tx_Label = nullptr;
  eng::Node* go_Label = nullptr;
  std::string PrefabPath() const override { return "Resources/UIPrefab/UIProbeWindow"; }
  std::vector<UIFieldAttribute> FieldAttributes() override {
    return {UI_FIELD(spr_Bg, "spr_Bg"), UI_FIELD(btn_Ok, "spr_Bg/btn_Ok"), UI_FIELD(tx_Label, "tx_Label"),
            UI_FIELD(go_Label, "tx_Label")};
  }
};

inline std::string ParamText(const UIParams& p) {
  if (!p.has_value()) return "";
  if (auto* b = std::any_cast<bool>(&p)) return *b ? "true" : "false";
  if (auto* s = std::any_cast<std::string>(&p)) return *s;
  return "?";
}

class ProbeBase : public UIWindow<UIProbeView> {
 public:
  bool throwOnUpdate = false;
  std::function<void()> onUpdate;
  void OnCreate() override { note("OnCreate", !View ? "no view" : View->btn_Ok ? "bound" : "unbound"); }
  void OnOpen(const UIParams& p) override { note("OnOpen", ParamText(p)); }
  void OnClose(const UIParams& p) override { note("OnClose", ParamText(p)); }
  void OnShow() override { note("OnShow"); }
  void OnHide() override { note("OnHide"); }
  void OnUpdate() override {
    note("OnUpdate");
    if (onUpdate) onUpdate();
    if (throwOnUpdate) throw std::runtime_error("boom");
  }

 private:
  void note(const char* what, const std::string& arg = "") {
    Journal().push_back(std::string(TypeName()) + "." + what + (arg.empty() ? "" : "(" + arg + ")"));
  }
};

#define TM_PROBE_WINDOW(Name, TheLayer)                                                                     \
  class Name final : public gametest::ProbeBase {                                                           \
    TM_UI_WINDOW(Name)                                                                                      \
   public:                                                                                                  \
    static UIViewAttribute ViewAttribute() { return UIViewAttribute::Of<gametest::UIProbeView>(TheLayer); } \
  };

}  // namespace gametest

TM_PROBE_WINDOW(UIProbeWindow, UILayer::Normal)
TM_PROBE_WINDOW(UIOtherProbeWindow, UILayer::Normal)
TM_PROBE_WINDOW(UITipProbeWindow, UILayer::Tip)
TM_PROBE_WINDOW(UIPopupProbeWindow, UILayer::Window)
