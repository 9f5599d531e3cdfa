#pragma once
// The wallet's records panel: 30 short encouragement lines in a column that moves one row every
// 10 s, turns round every 30 steps and reshuffles its lines when it does. Only rows that land in
// three bands of the panel show.
//
// Placed on the panel's node, it finds its row template "recordPrefab" (any child node of that name,
// kept inactive) and its row parent "recordFather" below it when it starts; a row is the template
// with a label "messageText" and an icon "payIcon". The parent's stacking places the rows once, at the
// start; from then on the steps move them, and only the rows in the bands show. It lives as long as
// the wallet window: a new window starts it over with the lines in order.
#include <string>
#include <vector>

#include "engine/core/Image.h"
#include "engine/core/Text.h"

struct RecordRow {
  eng::Image* payIcon = nullptr;
  eng::Text* messageText = nullptr;
  eng::Node* rectTransform = nullptr;
};

class RecordsTicker : public eng::Component {
 public:
  static constexpr float kStepSeconds = 10.f;
  static constexpr float kMoveSeconds = 2.f;

  std::vector<std::string> titles;
  eng::Node* recordPrefab = nullptr;
  eng::Node* recordFather = nullptr;
  std::vector<RecordRow> extractRecords;
  int countRepeating = 0;
  int target = 30;
  int height = 140;

  // The 30 lines in order, untranslated (the first 16, then the first 14 again).
  static std::vector<std::string> Lines();
  // Whether a row landing at y shows: strictly inside (-80, -60), (60, 80) or (-220, -200).
  static bool Visible(float y);

  void Start() override;
  void MoveExtractRecord();
  std::unique_ptr<eng::Component> Clone() const override { return std::make_unique<RecordsTicker>(); }
};
