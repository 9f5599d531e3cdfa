#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "app/GameLoading.h"
#include "engine/core/Event.h"
#include "engine/core/Text.h"
#include "foundation/MonoSingleton.h"

// The app-wide context: the toast any screen can raise, the loading overlay, the rating dialog and a
// few app settings. Its screen ("UIPrefab/GameContext") draws above every window.
class GameContext : public MonoSingleton<GameContext> {
 public:
  static constexpr const char* kNodeName = "GameContext";
  static constexpr float kToastSeconds = 3.f;

  GameLoading* gameLoading = nullptr;
  eng::Node* toast = nullptr;
  eng::Text* toastText = nullptr;
  bool toastShowing = false;
  float toastElapsed = 0.f;
  // Four integer settings; a remote value under one of these keys replaces it at launch.
  std::map<std::string, std::int64_t> configs;
  // Raised once the remote values of the launch have been applied.
  eng::Event<> AfterInitSuccessful;
  bool showPassLevelButton = false;

  // A toast for 3 s; while one shows, a new one is dropped.
  void ShowToast(const std::string& text);
  // Shows the rating dialog (ui/EvaluateController.h), made under this context the first time.
  void ShowRatingDialog();
  std::map<std::string, std::int64_t>& Configs() { return configs; }

  void Update(float dt) override;
  bool WantsUpdate() const override { return true; }

 protected:
  void Awake() override;
};
