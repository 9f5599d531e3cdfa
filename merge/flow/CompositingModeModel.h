#pragma once
// The state of one merge level as the merge window plays it. A fresh model is made by every opening
// of the window; only the stored GameClassicData outlives it.
#include <string>

#include "audio_text/LocalizedString.h"
#include "engine/core/ParticleEffect.h"

class Chessboard;
class ComboEffect;
class GameProgressManager;

class CompositingModeModel {
 public:
  static constexpr int kDefaultLevelMaxEasy = 17;
  static constexpr int kDefaultEasyProbability = 2;
  static constexpr int kDefaultFirstShowBannerTime = 180;
  // Targets per level; the next level starts this much higher.
  static constexpr int kLevelSpan = 5;

  Chessboard* compositingChessboard = nullptr;
  GameProgressManager* gameProgressManager = nullptr;
  int startTarget = 5;
  int endTarget = 10;
  int currentTarget = 5;
  int score = 0;
  int beginnerGuideIndex = -1;  // tutorial step; -1: no tutorial
  std::string guideTipText1, guideTipText2, guideTipText3, guideTipText4, guideTipText5;
  eng::ParticleEffect* particleSendBtn = nullptr;
  eng::ParticleEffect* particleComposition = nullptr;
  ComboEffect* _batterEffect = nullptr;
  int batterCount = 0;
  int stepCount = 0;
  int slideContainerOrOrganizeBoardCount = 0;  // kept: nothing reads it
  int levelMaxEasy = kDefaultLevelMaxEasy;
  int easyProbability = kDefaultEasyProbability;
  int firstShowBannerTime = kDefaultFirstShowBannerTime;  // kept and logged
  bool firstPlay = false;

  CompositingModeModel()
      : guideTipText1(Localized("Click to select")),
        guideTipText2(Localized("Click to move")),
        guideTipText3(Localized("Click to combine")),
        guideTipText4(Localized("Click to ADD")),
        guideTipText5(Localized("Unlock new slots")) {}

  ComboEffect* BatterEffect() const { return _batterEffect; }
};
