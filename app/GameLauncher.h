#pragma once
#include <memory>

#include "app/ReportConditions.h"
#include "engine/core/Components.h"

// The launch screen's object: counts the loading text and enters the game scene. It stays for the
// whole run. The services it starts in order (localization, ads, remote services, attribution) join
// as they are built.
class GameLauncher : public eng::Component {
 public:
  // Read across the game.
  static bool IsCashMode() { return true; }
  static inline int openAdBiJia = 1;
  static inline int SkinMode = 1;
  // The one event-rule set, made when the launcher is.
  static inline std::shared_ptr<ReportConditions> logReportingUtil;

  int currentValue = 1;
  eng::Text* loadingText = nullptr;

  // Builds the launch screen under the scene root and starts the launcher on it.
  static GameLauncher* Launch();
  // The tile skin stored for this player: "skinMode" when "firstMode" is 1, then "tileSkin", which wins.
  static void RestoreSkinMode();
  void TextTweenFrom1To100();

 private:
  void ShowValue();
  int schedule_ = 0;
};
