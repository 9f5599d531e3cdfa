/*
 * Fills a banner with a label and a difficulty picture, then runs one tween sequence that brings
 * its halves in, takes them out and switches the node off. Bind must come first, since Begin works
 * on the parts it found. Missing label or picture parts are skipped, but without both halves
 * nothing moves and the banner stays up.
 */
#include "tiles/LevelStartBanner.h"

#include "engine/tween/Tween.h"
#include "tiles/TileShared.h"

void LevelStartBanner::Bind() {
  eng::Node* n = node();
  leftRect = n->find("leftRect");
  rightRect = n->find("rightRect");
  if (eng::Node* t = leftRect ? leftRect->find("levelText") : nullptr) levelText = t->get<eng::Text>();
  if (eng::Node* i = rightRect ? rightRect->find("difficultyImage") : nullptr)
    difficultyImage = i->get<eng::Image>();
  canvasGroup = n->getOrAdd<eng::CanvasGroup>();
  difficultyImages.clear();
  if (eng::Node* list = n->find("difficultyImages"))
    for (auto& c : list->children())
      if (auto* img = c->get<eng::Image>()) difficultyImages.push_back(img->sprite);
  difficultyImageDict.clear();
  // Levels 4 and 5 share the hardest picture.
  const int pictureOf[] = {0, 1, 2, 3, 3};
  // With four pictures, levels 4 and 5 both get index 3; with only three, they get no entry and
  // Begin leaves the sprite as it was.
  for (int number = 1; number <= 5; ++number)
    if (pictureOf[number - 1] < static_cast<int>(difficultyImages.size()))
      difficultyImageDict[number] = difficultyImages[pictureOf[number - 1]];
}

void LevelStartBanner::Start() { Begin(); }

void LevelStartBanner::Begin() {
  const int number = (levelIndexOf ? levelIndexOf() : 0) + 1;
  if (levelText) levelText->text = labelOf ? labelOf() : tiles::LevelLabel(number);
  if (difficultyImage)
    if (auto it = difficultyImageDict.find(number); it != difficultyImageDict.end())
      difficultyImage->sprite = it->second;
  if (!leftRect || !rightRect) return;
  eng::Node* self = node();
  auto seq = eng::tween::Sequence();
  seq.Insert(0, eng::tween::AnchorPosY(leftRect, kInY_Left, kInSeconds).SetEase(eng::EaseType::OutQuad));
  seq.Insert(0, eng::tween::AnchorPosY(rightRect, kInY_Right, kInSeconds).SetEase(eng::EaseType::OutQuad));
  // Counted from the sequence's start, not from the end of the slide in: the halves arrive at 0.6
  // s, leave at 1.2 s and are gone at 1.4 s.
  seq.Insert(kStaySeconds,
             eng::tween::AnchorPosY(leftRect, kOutY_Left, kOutSeconds).SetEase(eng::EaseType::OutQuad));
  seq.Insert(kStaySeconds, eng::tween::AnchorPosY(rightRect, kOutY_Right, kOutSeconds)
                               .SetEase(eng::EaseType::OutQuad)
                               .OnComplete([self] { self->setActive(false); }));
  if (canvasGroup)
    seq.Insert(kStaySeconds, eng::tween::Fade(canvasGroup, 0.f, kOutSeconds).SetEase(eng::EaseType::OutQuad));
  seq.SetTarget(self);
}
