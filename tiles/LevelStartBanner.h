#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/CanvasGroup.h"
#include "engine/core/Image.h"
#include "engine/core/Text.h"

// The level-start banner on go_Start: two halves slide in with the level number and the difficulty,
// stay a moment, then slide apart while the banner fades, and the banner hides itself.
//
// Children it expects: leftRect (with levelText), rightRect (with difficultyImage) and
// difficultyImages, whose four children carry the four difficulty pictures in order. The halves'
// heights are taken from the top of go_Start, which covers the screen below the wallet's head and
// clips them: they slide in from the head's edge and back out to it, never showing under it.
class LevelStartBanner : public eng::Component {
 public:
  static constexpr float kInY_Left = -469.f, kInY_Right = -687.f;
  static constexpr float kOutY_Left = 200.f, kOutY_Right = -1700.f;
  static constexpr float kInSeconds = 0.6f, kStaySeconds = 1.2f, kOutSeconds = 0.2f;

  eng::Text* levelText = nullptr;
  eng::Image* difficultyImage = nullptr;
  std::vector<std::string> difficultyImages;
  eng::Node* leftRect = nullptr;
  eng::Node* rightRect = nullptr;
  eng::CanvasGroup* canvasGroup = nullptr;
  std::map<int, std::string> difficultyImageDict;
  // The level index being played, read when the banner first runs.
  std::function<int()> levelIndexOf;
  // The banner's text instead of "Level N", when set (the daily board).
  std::function<std::string()> labelOf;

  void Bind();
  void Start() override;

 private:
  void Begin();
};
