/*
 * Fills a column with one row per translated line, then shifts the whole column by one row height
 * on a repeating timer. Start finds the nodes, clones the rows, lets the layout place them once
 * and schedules MoveExtractRecord, which works from the positions left by the step before. Both
 * use Visible to decide which rows show.
 */
#include "wallet/ticker/RecordsTicker.h"

#include "audio_text/LanguageManager.h"
#include "engine/core/Layout.h"
#include "engine/core/Template.h"
#include "engine/timer/Timer.h"
#include "engine/tween/Tween.h"
#include "engine/util/Random.h"

std::vector<std::string> RecordsTicker::Lines() {
  // These English texts are also what Start hands to LanguageManager::GetText, so rewording one
  // changes what is looked up.
  static const char* const kDistinct[] = {
      "Small moves lead to big wins—just keep playing!",
      "One match at a time, you're closer to victory!",
      "Every step counts—success is built one match at a time!",
      "You're always one move away from greatness!",
      "Stay calm, stay focused, and the rewards will come!",
      "Challenges make the game more fun—keep matching!",
      "Play smart, play steady, the treasure is yours!",
      "Persistence pays off—keep clearing those tiles!",
      "Relax and enjoy the journey; every match is progress!",
      "Victory is just a few tiles away—keep going!",
      "Congrats, Mysterious Player! You've passed Level 6 and earned a wallet reward with 50 bonus diamonds!",
      "Great things take time—keep pushing forward!",
      "Every day is a new chance to chase your dreams!",
      "Believe in yourself, and anything is possible.",
      "The only limit is the one you set for yourself!",
      "Success starts with the courage to try."};
  std::vector<std::string> lines(std::begin(kDistinct), std::end(kDistinct));
  for (int i = 0; i < 14; ++i) lines.push_back(kDistinct[i]);
  return lines;
}

// The bands centre on 70, -70 and -210, one step of 140 apart: a row at -210 moves to -70, then
// 70, then out of sight at 210.
bool RecordsTicker::Visible(float y) {
  return (y > -80 && y < -60) || (y > 60 && y < 80) || (y > -220 && y < -200);
}

void RecordsTicker::Start() {
  if (!recordPrefab) recordPrefab = node()->findDeep("recordPrefab");
  if (!recordFather) recordFather = node()->findDeep("recordFather");
  if (recordPrefab) recordPrefab->setActive(false);
  // 1.
  titles.clear();
  for (const std::string& line : Lines()) titles.push_back(LanguageManager::GetText(line));
  // 2.
  if (recordPrefab && recordFather)
    for (const std::string& line : titles) {
      eng::Node* row = eng::Templates::Clone(recordPrefab, recordFather);
      // The template was switched off before cloning, so the copy is switched on explicitly.
      row->setActive(true);
      RecordRow r;
      r.rectTransform = row;
      if (eng::Node* t = row->findDeep("messageText")) r.messageText = t->get<eng::Text>();
      if (eng::Node* i = row->findDeep("payIcon")) r.payIcon = i->get<eng::Image>();
      if (r.messageText) r.messageText->text = line;
      extractRecords.push_back(r);
    }
  // The rows stand where the stacking puts them from the start, even under a parent not shown yet,
  // and only those in the bands show, as after every step.
  if (recordFather)
    if (auto* layout = recordFather->get<eng::VerticalLayoutGroup>()) {
      layout->Apply();
      // Left enabled, the layout could put the rows back in their stacked places and undo the
      // steps.
      layout->enabled = false;
    }
  // Has to follow the layout's Apply, since it reads the y values set there.
  for (RecordRow& r : extractRecords)
    r.rectTransform->setActive(Visible(r.rectTransform->rt.anchoredPosition.y));
  // 3.
  eng::NodeSchedules::Get().Schedule(node(), kStepSeconds, kStepSeconds, [this] { MoveExtractRecord(); });
}

// The counter rises before the test, so the first 29 steps move by +140 and step 30 already moves
// by -140. Later runs last 30 steps each, which keeps the column's offset between -140 and 4060.
void RecordsTicker::MoveExtractRecord() {
  // 1. The rows keep the places the steps give them.
  if (recordFather)
    if (auto* layout = recordFather->get<eng::VerticalLayoutGroup>()) layout->enabled = false;
  // 2.
  if (++countRepeating >= target) {
    // Each row draws on its own, so a line may turn up on several rows or on none.
    for (RecordRow& r : extractRecords)
      if (r.messageText && !titles.empty())
        r.messageText->text =
            titles[static_cast<std::size_t>(eng::Random::Shared().Range(0, static_cast<int>(titles.size())))];
    countRepeating = 0;
    height = height <= 0 ? 140 : -140;
  }
  // 3.
  for (RecordRow& r : extractRecords) {
    if (!r.rectTransform) continue;
    // Reads the current position as the starting point, so a move must end before the next step; 2
    // s of movement within a 10 s step ensures that.
    const float landing = r.rectTransform->rt.anchoredPosition.y + static_cast<float>(height);
    // Decided by the landing place before the move starts: a row bound for a band shows while
    // sliding in, and one leaving disappears at once.
    r.rectTransform->setActive(Visible(landing));
    eng::tween::AnchorPosY(r.rectTransform, landing, kMoveSeconds).SetEase(eng::EaseType::OutSine);
  }
  eng::Node::markChanged();
}
