#include "app/GameLauncher.h"

#include <algorithm>
#include <cmath>

#include "app/GameContext.h"
#include "audio_text/LanguageManager.h"
#include "engine/core/Template.h"
#include "engine/loop/Engine.h"
#include "engine/loop/Scenes.h"
#include "engine/store/SettingsStore.h"
#include "engine/timer/Timer.h"
#include "engine/util/Log.h"

GameLauncher* GameLauncher::Launch() {
  auto& engine = eng::Engine::Get();
  // Every text looked up from here on is in the player's language.
  if (auto* lang = LanguageManager::GetOrCreate()) lang->InitLanguage();
  logReportingUtil = std::make_shared<ReportConditions>();
  GameContext::GetOrCreate();
  auto t = eng::Templates::Load("UIPrefab/UILaunch");
  eng::Node* screen =
      t ? eng::Templates::Instantiate(*t, engine.root()) : engine.root()->createChild("UILaunch");
  if (!t) eng::Log::Error("launch: the launch screen template is missing");
  // The launcher lives on its own node, kept across the scene change; the screen goes with the scene.
  eng::Node* holder = engine.root()->createChild("GameLauncher");
  engine.KeepAcrossScenes(holder);
  auto* launcher = holder->add<GameLauncher>();
  if (eng::Node* tx = screen->find("tx_Loading")) launcher->loadingText = tx->get<eng::Text>();
  RestoreSkinMode();
  launcher->TextTweenFrom1To100();
  return launcher;
}

void GameLauncher::RestoreSkinMode() {
  auto& store = eng::SettingsStore::Get();
  if (store.GetInt("firstMode", 0) == 1) SkinMode = store.GetInt("skinMode", 0);
  if (store.HasKey("tileSkin")) SkinMode = store.GetInt("tileSkin", SkinMode);
}

void GameLauncher::TextTweenFrom1To100() {
  // Later launches count faster.
  float step = eng::SettingsStore::Get().HasKey("firstOpen") ? 0.01f : 0.05f;
  ShowValue();
  // The value follows the time gone by, not the calls: a frame is longer than the short step, and
  // 100 steps must still take 1 s.
  auto& schedules = eng::NodeSchedules::Get();
  const double start = schedules.Now();
  schedule_ = schedules.Schedule(node(), step, step, [this, start, step] {
    double steps = (eng::NodeSchedules::Get().Now() - start) / step;
    currentValue = std::max(currentValue, 1 + static_cast<int>(std::floor(steps + 1e-4)));
    ShowValue();
  });
}

void GameLauncher::ShowValue() {
  if (currentValue > 100) {
    eng::NodeSchedules::Get().Cancel(schedule_);
    eng::SettingsStore::Get().SetInt("firstOpen", 1);
    loadingText = nullptr;  // the launch screen goes with the scene
    eng::Scenes::Load("InGame");
    return;
  }
  if (loadingText)
    loadingText->text = eng::Log::Format(LanguageManager::GetText("Loading...{0}%"), currentValue);
  eng::Node::markChanged();
}
