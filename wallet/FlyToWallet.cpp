/*
 * Flies a group of icons to a target as one tween sequence on the effect's node, then reports the
 * amount through a callback. Bind must come first, since it collects the icons that Fly and Burst
 * move. walletTarget is read when Fly builds the sequence, so it has to be set before the call.
 */
#include "wallet/FlyToWallet.h"

#include <cmath>

#include "engine/core/Motion.h"
#include "engine/tween/Tween.h"

void FlyToWallet::Bind() {
  // Emptied first, so binding again doesn't list an icon twice.
  qianList.clear();
  for (auto& c : node()->children()) qianList.push_back(c.get());
  node()->setActive(false);
}

void FlyToWallet::Fly(eng::Vec3 start, int kind, float amount, std::function<void(int, float)> landed) {
  eng::Node* n = node();
  // Ends an earlier flight's tweens before this one takes over the same node and fields.
  eng::TweenManager::Get().KillAll(n);
  flying_ = true;
  stored_ = false;
  amount_ = amount;
  kind_ = kind;
  n->setActive(true);
  n->setAsLastSibling();
  n->setWorldPosition(start);
  n->rt.scale = {0.f, 0.f};
  auto seq = eng::tween::Sequence();
  if (eng::Motion::Reduced()) {
    // Calm motion: the money stands at the wallet for the time it would have flown.
    n->setWorldPosition(walletTarget);
    n->rt.scale = {1.f, 1.f};
    for (eng::Node* icon : qianList) icon->setLocalPosition({0.f, 0.f});
    // An empty wait keeps the sequence 1.4 s long, so landed runs at the same time as after a full
    // flight.
    seq.AppendInterval(kTotalSeconds);
  } else {
    Burst(seq);
  }
  seq.OnComplete([this, n, kind, amount, landed = std::move(landed)] {
    // The effect is hidden and no longer flying before landed runs, so the callback may start it
    // again.
    n->setActive(false);
    flying_ = false;
    if (landed) landed(kind, amount);
  });
  seq.SetTarget(n);
}

void FlyToWallet::Burst(eng::SequenceHandle& seq) {
  eng::Node* n = node();
  const int count = static_cast<int>(qianList.size());
  // The icons move in the burst's own space, which is at half scale when the spread ends, so twice
  // the distance there is the spread on the screen.
  const float reach = kSpreadUnits * eng::kPixelsPerUnit / kBurstScale;
  seq.Insert(0, eng::tween::Scale(n, kBurstScale, kBurstSeconds).SetEase(eng::EaseType::OutQuad));
  for (int i = 0; i < count; ++i) {
    eng::Node* icon = qianList[i];
    icon->setLocalPosition({0.f, 0.f});
    // Four icons go to 0, 90, 180 and 270 degrees. With no icons the loop never runs, so there is
    // no division by zero.
    const float a = 2.f * eng::kPi * static_cast<float>(i) / static_cast<float>(count);
    seq.Insert(0, eng::tween::LocalMove(icon, {reach * std::cos(a), reach * std::sin(a)}, kBurstSeconds)
                      .SetEase(eng::EaseType::OutQuad));
  }
  const float flyAt = kBurstSeconds + kHoldSeconds;
  seq.Insert(flyAt, eng::tween::Scale(n, 1.f, kFlySeconds).SetEase(eng::EaseType::InOutQuad));
  seq.Insert(flyAt, eng::tween::Move(n, walletTarget, kFlySeconds).SetEase(eng::EaseType::InOutQuad));
  for (eng::Node* icon : qianList)
    seq.Insert(flyAt, eng::tween::LocalMove(icon, {0.f, 0.f}, kFlySeconds).SetEase(eng::EaseType::InOutQuad));
  // 0.15 + 0.35 + 0.4 = 0.9 s.
  const float pulseAt = flyAt + kFlySeconds;
  seq.Insert(pulseAt, eng::tween::Scale(n, kPulseScale, kPulseSeconds).SetEase(eng::EaseType::OutCirc));
  seq.Insert(pulseAt + kPulseSeconds,
             eng::tween::Scale(n, 1.f, kPulseSeconds).SetEase(eng::EaseType::OutCirc));
}
