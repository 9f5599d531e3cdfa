#include "tiles/UITripleTileWindow.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <optional>

#include "app/AdService.h"
#include "app/GameContext.h"
#include "app/RequestFailedToast.h"
#include "app/TrackerManager.h"
#include "audio_text/LocalizedString.h"
#include "audio_text/SoundEffect.h"
#include "engine/core/Modal.h"
#include "engine/core/Motion.h"
#include "engine/device/Device.h"
#include "engine/loop/Engine.h"
#include "engine/res/Resources.h"
#include "engine/timer/Timer.h"
#include "engine/tween/Tween.h"
#include "engine/util/Log.h"
#include "engine/util/Random.h"
#include "foundation/UserData.h"
#include "pages/UISettingPageWindow.h"
#include "tiles/DailyPlay.h"
#include "tiles/DeadEndHint.h"
#include "tiles/LevelStartBanner.h"
#include "tiles/TileCheckerboard.h"
#include "tiles/TileShared.h"
#include "tiles/TripleTile.h"
#include "ui/BuildSettings.h"
#include "ui/UIManager.h"
#include "ui/UINavigation.h"
#include "ui/widgets/PopIn.h"

namespace {

constexpr int kLayoutCount = 5;
// On the board's tiles, from the screen's middle; then on the wallet's balance, from the screen's top.
constexpr eng::Vec2 kFingerStart{-249.f, 240.f};
constexpr float kFingerX2 = 0.f, kFingerX3 = -147.f;
constexpr eng::Vec2 kFingerBalance{-18.f, -115.f};
constexpr float kFingerSeconds = 0.5f;

// Looks the window up at each call, for callbacks that may run after the window that made them is
// gone; null when none is open.
std::shared_ptr<UITripleTileWindow> OpenWindow() {
  return std::static_pointer_cast<UITripleTileWindow>(UIManager::Find(typeid(UITripleTileWindow)));
}

void HideNode(eng::Node* n) {
  if (n) n->setActive(false);
}

// The layout of a level when it can be played: it reads and has tiles.
std::optional<game::TileBoardRecord> PlayableLayout(int levelIndex, std::string* why) {
  // Level 3 reads Datas/tripleLevel_3. The reason in why is written only on failure, so it means
  // nothing when a record comes back.
  const std::string key = "Datas/tripleLevel_" + std::to_string(levelIndex);
  auto text = eng::Resources::Get().LoadText(key);
  if (!text) {
    *why = key + " is missing";
    return std::nullopt;
  }
  std::string error;
  auto record = game::ParseTileBoard(*text, &error);
  if (!record) {
    *why = key + " cannot be read: " + error;
    return std::nullopt;
  }
  if (record->checkerboardOfPieces.empty()) {
    *why = key + " has no tiles";
    return std::nullopt;
  }
  return record;
}

void OpenPage(const char* key) {
  // A key without an address makes the tap do nothing.
  std::string url = BuildSettings::WebAddress(key);
  if (!url.empty()) eng::WebOpener::Open(url);
}

}  // namespace

// A nested part needs its whole path, so moving or renaming a node in the window means changing
// its entry here. The code below tests these fields before use, so a part that is not there costs
// its own feature and not the whole window.
std::vector<UIFieldAttribute> UITripleTileView::FieldAttributes() {
  return {UI_FIELD(spr_BgBig, "spr_BgBig"),
          UI_FIELD(go_Checkerboard, "go_Checkerboard"),
          UI_FIELD(btn_Settings, "btn_Settings"),
          UI_FIELD(btn_MoveUp, "go_Props/btn_MoveUp"),
          UI_FIELD(btn_GoBack, "go_Props/btn_GoBack"),
          UI_FIELD(btn_Shuffle, "go_Props/btn_Shuffle"),
          UI_FIELD(go_PropPop, "go_PropPop"),
          UI_FIELD(tx_PropTitle, "go_PropPop/go_PropPanel/tx_PropTitle"),
          UI_FIELD(spr_PropIconMove, "go_PropPop/go_PropPanel/spr_PropIconMove"),
          UI_FIELD(spr_PropIconGoBack, "go_PropPop/go_PropPanel/spr_PropIconGoBack"),
          UI_FIELD(spr_PropIconShuffle, "go_PropPop/go_PropPanel/spr_PropIconShuffle"),
          UI_FIELD(tx_PropExplainText, "go_PropPop/go_PropPanel/tx_PropExplainText"),
          UI_FIELD(btn_GetProp, "go_PropPop/go_PropPanel/btn_GetProp"),
          UI_FIELD(tx_PropButtonText, "go_PropPop/go_PropPanel/btn_GetProp/tx_PropButtonText"),
          UI_FIELD(btn_ClosePropPop, "go_PropPop/go_PropPanel/btn_ClosePropPop"),
          UI_FIELD(go_BeginnerGuide, "go_BeginnerGuide"),
          UI_FIELD(go_finger, "go_BeginnerGuide/go_finger"),
          UI_FIELD(go_firstPlayTips, "go_BeginnerGuide/go_firstPlayTips"),
          UI_FIELD(tx_firstPlayTips, "go_BeginnerGuide/go_firstPlayTips/tx_firstPlayTips"),
          UI_FIELD(go_ClearEffect1, "go_ClearEffect1"),
          UI_FIELD(go_ClearEffect2, "go_ClearEffect2"),
          UI_FIELD(go_ClearEffect3, "go_ClearEffect3"),
          UI_FIELD(go_CompletelyPop, "go_CompletelyPop"),
          UI_FIELD(tx_CompletelyPopOfLevel, "go_CompletelyPop/go_CompletelyPanel/tx_CompletelyPopOfLevel"),
          UI_FIELD(go_Start, "go_Start"),
          UI_FIELD(go_PrivacyPolicy, "go_PrivacyPolicy"),
          UI_FIELD(btn_ClosePrivacy, "go_PrivacyPolicy/go_PrivacyPanel/btn_ClosePrivacy"),
          UI_FIELD(btn_AcceptPrivacy, "go_PrivacyPolicy/go_PrivacyPanel/btn_AcceptPrivacy"),
          UI_FIELD(btn_Terms, "go_PrivacyPolicy/go_PrivacyPanel/btn_Terms"),
          UI_FIELD(btn_Privacy, "go_PrivacyPolicy/go_PrivacyPanel/btn_Privacy"),
          UI_FIELD(go_DeadEndHint, "go_DeadEndHint")};
}

void UITripleTileWindow::OnOpen(const UIParams& uiParams) {
  if (!View) return;
  BindPrivacy();
  // Whether the panel shows is the game's choice: until the player has accepted, every opening asks.
  if (View->go_PrivacyPolicy) View->go_PrivacyPolicy->setActive(!UserData::PrivacyAccepted());
  // Its only way out besides accepting quits the game: the back key waits for the player's choice.
  eng::Modal::Declare(View->go_PrivacyPolicy, eng::BackKey::Swallow());

  model = std::make_unique<TripleTileModel>();
  if (View->go_Checkerboard) {
    auto* board = View->go_Checkerboard->getOrAdd<TileCheckerboard>();
    board->window = this;
    board->Bind();
    model->tileOfCheckerboard = board;
  }
  model->daily = std::any_cast<DailyParams>(&uiParams) != nullptr;
  // The daily board is no level: no tutorial, rating or level events are tied to it.
  model->levelIndex = model->daily ? -1 : UserData::ClassicLevel();
  if (model->daily) {
    model->dailyDate = daily::Today();
    model->dailyStart = eng::Engine::Get().time();
  }

  for (eng::Node* e : {View->go_ClearEffect1, View->go_ClearEffect2, View->go_ClearEffect3})
    if (e) {
      e->setActive(false);
      model->clearEffect.push_back(e);
    }

  if (View->go_Start) {
    View->go_Start->setActive(true);
    banner = View->go_Start->getOrAdd<LevelStartBanner>();
    banner->Bind();
    banner->levelIndexOf = [this] { return GetLevelIndex(); };
    if (model->daily) {
      // The level pictures of the difficulty: Monday's the first, the weekend's the hardest.
      const int picture = (game::IsoWeekday(model->dailyDate) - 1) * 4 / 7;
      banner->levelIndexOf = [picture] { return picture; };
      banner->labelOf = [] { return Localized("Daily"); };
    }
  }

  if (Board() && View->spr_BgBig) View->spr_BgBig->sprite = Board()->GameBg();

  if (model->levelIndex == 4 && !UserData::HasRated())
    if (auto* context = GameContext::GetOrCreate()) context->ShowRatingDialog();
  if (!model->daily && (model->levelIndex > kLayoutCount - 1 || model->levelIndex < 0)) {
    model->levelIndex = 1;
    UserData::SetClassicLevel(1);
  }
  BuildCheckerboard();

  BindButtons();
  BindDeadEndHint();
  center = eng::CanvasToWorld({0.f, 0.f});

  if (model->levelIndex == 0 && UserData::NeedTileTutorial())
    After(kTutorialDelay, [this] { StartTutorial(); });
  else
    HideNode(View->go_BeginnerGuide);

  HideNode(View->go_CompletelyPop);
  HideNode(View->go_PropPop);
  if (Board()) Board()->StartMinuteReports();
}

void UITripleTileWindow::OnShow() {
  // The daily board has no piggy bank: nothing it does is credited.
  WalletBridge::Get().SetGameMode(IsDaily() ? GameMode::None : GameMode::Classic);
  if (auto* context = GameContext::GetOrCreate(); context && context->gameLoading)
    context->gameLoading->HiddenLoading();
}

bool UITripleTileWindow::BuildCheckerboard() {
  TileCheckerboard* board = Board();
  if (!board || !board->layerPrefab || !board->tilePrefab) return false;
  std::string why;
  std::optional<game::TileBoardRecord> record;
  if (model->daily) {
    if (const game::DailyBoard* day = daily::BoardOf(model->dailyDate)) {
      record.emplace();
      record->checkerboardOfPieces = day->records;
      board->UseOwnNames();
    } else {
      eng::Log::Errorf("UITripleTileWindow: no daily board for {0}", game::CivilDateText(model->dailyDate));
    }
  } else {
    record = PlayableLayout(model->levelIndex, &why);
  }
  if (!record && !model->daily) {
    // A broken layout must not leave the player an empty board for good: play another, keep the level.
    eng::Log::Errorf("UITripleTileWindow: the layout of level {0} cannot be played ({1})", model->levelIndex,
                     why);
    for (int other : {1, 2, 3, 4, 0}) {
      if (other == model->levelIndex || !(record = PlayableLayout(other, &why))) continue;
      eng::Log::Warnf("UITripleTileWindow: level {0} plays the layout of level {1}", model->levelIndex,
                      other);
      break;
    }
  }
  if (!record) return false;
  const auto& records = record->checkerboardOfPieces;
  const game::TileLayout layout = game::BuildLayout(records);
  // Largest layer first, each container on top of the ones before, so the smallest index is topmost.
  for (const auto& group : layout.groups) {
    eng::Node* container = board->CreateLayer(group.layerIndex);
    for (int i = group.begin; i < group.end; ++i)
      board->CreateTile(container, records[layout.tiles[i].record]);
  }
  const auto& tiles = board->allTripleTileOfPiece;
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    std::vector<TripleTile*> covering;
    for (int c : layout.covering[i]) covering.push_back(tiles[c]);
    tiles[i]->Init(layout.tiles[i].type, layout.tiles[i].layer, covering, board);
  }
  eng::Log::Infof("UITripleTileWindow: level {0} with {1} tiles on {2} layers", model->levelIndex,
                  tiles.size(), layout.groups.size());
  return true;
}

// Closing the panel without accepting quits the app, so play goes on only through the accept
// button, which stores the consent before hiding the panel. The two page buttons leave the panel
// open.
void UITripleTileWindow::BindPrivacy() {
  if (View->btn_ClosePrivacy) View->btn_ClosePrivacy->onClick.Add([] { eng::AppControl::Quit(); });
  if (View->btn_Terms) View->btn_Terms->onClick.Add([] { OpenPage(BuildSettings::kTermsUrl); });
  if (View->btn_Privacy) View->btn_Privacy->onClick.Add([] { OpenPage(BuildSettings::kPrivacyUrl); });
  if (View->btn_AcceptPrivacy)
    View->btn_AcceptPrivacy->onClick.Add([this] {
      UserData::SetPrivacyAccepted(true);
      HideNode(View->go_PrivacyPolicy);
    });
}

void UITripleTileWindow::BindButtons() {
  if (View->btn_Shuffle) View->btn_Shuffle->onClick.Add([this] { OnShuffleClick(); });
  if (View->btn_MoveUp) View->btn_MoveUp->onClick.Add([this] { OnMoveOutClick(); });
  if (View->btn_GoBack) View->btn_GoBack->onClick.Add([this] { OnUndoClick(); });
  if (View->btn_ClosePropPop) View->btn_ClosePropPop->onClick.Add([this] { OnClosePropPop(); });
  if (View->btn_Settings)
    View->btn_Settings->onClick.Add([] {
      PlaySound(GameAudio::ButtonClick);
      UIManager::OpenUI<UISettingPageWindow>(UIManager::Find(typeid(UITripleTileWindow)), true);
    });
}

void UITripleTileWindow::BindDeadEndHint() {
  if (!View->go_DeadEndHint) return;
  deadEndHint = View->go_DeadEndHint->getOrAdd<DeadEndHint>();
  deadEndHint->Bind();
  deadEndHint->boardState = [this](game::TileSolveState& s) { return Board() && SolveStateOf(*Board(), s); };
  // The props a tap would get into now: unused, and their condition met.
  deadEndHint->usableProps = [this](std::vector<eng::Node*>& props) {
    if (!model || !Board()) return;
    if (!model->moveOutUsed && Board()->currentCollectionSlots.size() >= 3 && View->btn_MoveUp)
      props.push_back(View->btn_MoveUp->node());
    if (!model->undoUsed && model->previousTripleTileOfPiece && View->btn_GoBack)
      props.push_back(View->btn_GoBack->node());
    if (!model->shuffleUsed && View->btn_Shuffle) props.push_back(View->btn_Shuffle->node());
  };
  deadEndHint->replayButton = View->btn_Settings ? View->btn_Settings->node() : nullptr;
  deadEndHint->alwaysOn = IsDaily();
  deadEndHint->Prepare();
}

// Called 0.1 s after a tap, when a completed triple has left the row list; a tap that fails the
// level does not get here.
void UITripleTileWindow::OnTapSettled() {
  if (deadEndHint) deadEndHint->Check();
}

int UITripleTileWindow::GetLevelIndex() const { return model ? model->levelIndex : 0; }

void UITripleTileWindow::SetPreviousTile(TripleTile* tile) {
  if (model) model->previousTripleTileOfPiece = tile;
}

// Without a root node the function is dropped and never runs. Callers capture this, so they depend
// on the timer being tied to the root it is registered with.
void UITripleTileWindow::After(float seconds, std::function<void()> fn) {
  eng::Node* root = UIGo();
  if (!root) return;
  eng::TimerUtility::Get().Register(seconds, std::move(fn), root);
}

// An effect is off the stack while it plays, so eliminations close together get different ones.
// When none is free, the elimination goes without.
void UITripleTileWindow::PlayClearEffect(eng::Vec3 position) {
  if (!model || model->clearEffect.empty()) return;
  eng::Node* effect = model->clearEffect.back();
  model->clearEffect.pop_back();
  effect->setWorldPosition(position);
  effect->setActive(true);
  effect->setAsLastSibling();
  std::vector<eng::ParticleEffect*> particles;
  effect->getInChildren(particles);
  for (auto* p : particles) p->Play();
  if (eng::Node* ring = effect->find("spr_Ring")) {
    // Under calm motion the ring only fades, at its middle size.
    const bool calm = eng::Motion::Reduced();
    ring->rt.scale = calm ? eng::Vec2{1.f, 1.f} : eng::Vec2{0.4f, 0.4f};
    if (!calm) eng::tween::Scale(ring, 1.5f, 0.5f).SetEase(eng::EaseType::OutQuad);
    if (auto* img = ring->get<eng::Image>()) {
      // The last run faded the ring to 0, so a reused effect would stay invisible without this.
      img->color.a = 1.f;
      eng::tween::Fade(img, 0.f, 0.5f).SetEase(eng::EaseType::InQuad);
    }
  }
  // The effect is a child of this window's screen, so it lives as long as the timer may fire.
  After(kClearEffectSeconds, [this, effect] {
    effect->setActive(false);
    auto& stack = model->clearEffect;
    // Pushed back only when absent: an effect listed twice could be handed to two eliminations at
    // once.
    if (std::find(stack.begin(), stack.end(), effect) == stack.end()) stack.push_back(effect);
  });
}

// The wallet's panels may answer after this window has been closed or replaced, so these functions
// look for the open window instead of capturing this one. With none open the calls do nothing and
// the level reads 0.
TileWindowCallbacks UITripleTileWindow::Callbacks() {
  TileWindowCallbacks c;
  c.moveOutTiles = [](bool granted) {
    if (auto w = OpenWindow()) w->MoveOutTiles(granted);
  };
  c.restartLevel = [] { Reopen(); };
  c.finishTutorial = [] {
    if (auto w = OpenWindow()) w->FinishTutorial();
  };
  c.levelIndex = [] {
    auto w = OpenWindow();
    return w ? w->GetLevelIndex() : 0;
  };
  return c;
}

void UITripleTileWindow::OnLevelFailed() {
  // No revive on the daily board: it would take an ad.
  if (IsDaily()) return FinishDaily(false);
  if (model->reviveUsed) {
    WalletBridge::Get().ShowFailedPanel(Callbacks());
    return;
  }
  model->reviveUsed = true;
  WalletBridge::Get().ShowRevivePanel(Callbacks());
}

void UITripleTileWindow::OnLevelCompleted() {
  if (IsDaily()) return FinishDaily(true);
  WalletBridge::Get().CloseWallet();
  // A tutorial still pending waits for the next play of level 0; its layer must not hide the pop-up.
  HideNode(View->go_BeginnerGuide);
  UserData::SetClassicLevel(UserData::ClassicLevel() + 1);
  if (View->tx_CompletelyPopOfLevel)
    View->tx_CompletelyPopOfLevel->text = tiles::LevelLabel(GetLevelIndex() + 1);
  // The next level comes on its own a second later.
  PopIn(View->go_CompletelyPop, eng::BackKey::Swallow(), "go_CompletelyPanel");
  After(kReopenDelay, [] { Reopen(); });
}

void UITripleTileWindow::Reopen() {
  auto old = UIManager::Find(typeid(UITripleTileWindow));
  auto oldTiles = std::static_pointer_cast<UITripleTileWindow>(old);
  const bool daily = oldTiles && oldTiles->IsDaily();
  UIManager::CloseUI<UITripleTileWindow>();
  auto fresh = UIManager::OpenUI<UITripleTileWindow>(daily ? UIParams(DailyParams{}) : UIParams{}, true);
  auto* nav = UINavigation::Get().CurNavigationController();
  if (fresh && nav && old && nav->TopWindow() == old) nav->Replace(fresh, true);
}

void UITripleTileWindow::StartTutorial() {
  eng::Node* guide = View->go_BeginnerGuide;
  if (!guide) return;
  auto* canvas = guide->getOrAdd<eng::Canvas>();
  canvas->overrideSorting = true;
  canvas->sortingLayerName = "Tip";
  canvas->sortingOrder = 10;
  // A coach layer: it keeps the back key from the level, and gives way to every pop-up and window.
  eng::Modal::DeclareCoach(guide);
  // Taps made before the start have already moved the finger and the tip on; a start that put them
  // back would point at a tile that is in the row already.
  if (View->go_finger && tutorialStep == 0) View->go_finger->rt.anchoredPosition = kFingerStart;
  if (View->tx_firstPlayTips && tutorialStep < 2)
    View->tx_firstPlayTips->text = Localized("Click the brick to move it to the bottom.");
  guide->setActive(true);
  // The hand taps the air over its point; go_finger itself stays where the steps put it.
  if (eng::Node* hand = View->go_finger ? View->go_finger->find("spr_Hand") : nullptr)
    eng::tween::AnchorPosY(hand, hand->rt.anchoredPosition.y - 24.f, 0.45f)
        .SetEase(eng::EaseType::InOutSine)
        .SetLoops(-1, eng::LoopType::Yoyo);
  TrackerManager::SendEvent("TutorialBegin");
}

void UITripleTileWindow::TutorialStep1() {
  TrackerManager::SendEvent("Tutorial1NextClk");
  if (View->go_finger) eng::tween::AnchorPosX(View->go_finger, kFingerX2, kFingerSeconds);
}

void UITripleTileWindow::TutorialStep2() {
  TrackerManager::SendEvent("Tutorial2NextClk");
  if (View->tx_firstPlayTips)
    View->tx_firstPlayTips->text = Localized("Keep clicking! Match 3 identical bricks to eliminate them.");
  if (View->go_finger) eng::tween::AnchorPosX(View->go_finger, kFingerX3, kFingerSeconds);
}

void UITripleTileWindow::TutorialStep3() {
  TrackerManager::SendEvent("Tutorial2Imp");
  TrackerManager::SendEvent("Tutorial3NextClk");
  if (View->tx_firstPlayTips)
    View->tx_firstPlayTips->text = Localized(
        "Your earnings from each elimination will be accumulated here. You can withdraw all your money after "
        "completing the level!");
  if (eng::Node* finger = View->go_finger) {
    // The wallet hangs from the screen's top: the finger measures from there too, from where it is.
    const eng::Vec2 at = finger->localPosition();
    finger->rt.anchorMin = finger->rt.anchorMax = {0.5f, 1.f};
    finger->setLocalPosition(at);
    eng::tween::AnchorPos(finger, kFingerBalance, kFingerSeconds);
  }
  WalletBridge::Get().ShowTutorialHighlight(Callbacks());
}

void UITripleTileWindow::FinishTutorial() {
  HideNode(View->go_finger);
  HideNode(View->go_BeginnerGuide);
  // Saved, so neither a later opening nor the tap handler starts the tutorial again.
  UserData::SetNeedTileTutorial(false);
  ++tutorialStep;
}

// --- Props. ---

namespace {

struct PropTexts {
  const char* title;  // also the get button's caption
  const char* explanation;
  const char* placement;
};

// Shuffle leaves the switch for the last return, so the function gives a value for whatever it is
// passed.
PropTexts TextsOf(UITripleTileWindow::Prop prop) {
  switch (prop) {
    case UITripleTileWindow::Prop::MoveOut:
      return {"Move out", "Move tiles out, three at a time", "TileMoveOut"};
    case UITripleTileWindow::Prop::Undo:
      return {"Undo", "Undo the previous step and continue the operation", "TileUndo"};
    case UITripleTileWindow::Prop::Shuffle:
      break;
  }
  return {"Shuffle", "Reshuffle the cards and solve the problems", "TileShuffle"};
}

void Toast(const char* english) {
  if (auto* context = GameContext::GetOrCreate()) context->ShowToast(Localized(english));
}

// The English text is also the localization key, so a changed word here loses its translation.
constexpr const char* kMoveOutRefused = "Conditions of use not met!";
constexpr const char* kUndoRefused = "No undoable actions!";

}  // namespace

// On the daily board a prop is free: the button uses it at once, with no pop-up and no ad.
void UITripleTileWindow::OnMoveOutClick() {
  PlaySound(GameAudio::ButtonClick);
  if (!model || model->moveOutUsed || !Board()) return;
  if (Board()->currentCollectionSlots.size() < 3) return Toast(kMoveOutRefused);
  if (IsDaily()) return MoveOutTiles(true);
  OpenPropPop(Prop::MoveOut);
}

void UITripleTileWindow::OnUndoClick() {
  PlaySound(GameAudio::ButtonClick);
  if (!model || model->undoUsed) return;
  if (!model->previousTripleTileOfPiece) return Toast(kUndoRefused);
  if (IsDaily()) return UndoLastTile(true);
  OpenPropPop(Prop::Undo);
}

void UITripleTileWindow::OnShuffleClick() {
  PlaySound(GameAudio::ButtonClick);
  if (!model || model->shuffleUsed) return;
  if (IsDaily()) return ShuffleBoard(true);
  OpenPropPop(Prop::Shuffle);
}

void UITripleTileWindow::OpenPropPop(Prop prop) {
  const PropTexts texts = TextsOf(prop);
  if (View->tx_PropTitle) View->tx_PropTitle->text = Localized(texts.title);
  if (View->tx_PropExplainText) View->tx_PropExplainText->text = Localized(texts.explanation);
  if (View->tx_PropButtonText) View->tx_PropButtonText->text = Localized(texts.title);
  const std::pair<eng::Image*, Prop> icons[] = {{View->spr_PropIconMove, Prop::MoveOut},
                                                {View->spr_PropIconGoBack, Prop::Undo},
                                                {View->spr_PropIconShuffle, Prop::Shuffle}};
  for (auto [icon, of] : icons)
    if (icon) icon->node()->setActive(of == prop);
  PopIn(View->go_PropPop, eng::BackKey::Press({View->btn_ClosePropPop}), "go_PropPanel");
  WalletBridge::Get().HideWallet();
  if (View->btn_GetProp) {
    if (getPropListener_) View->btn_GetProp->onClick.Remove(getPropListener_);
    getPropListener_ = View->btn_GetProp->onClick.Add([this, prop] {
      switch (prop) {
        case Prop::MoveOut:
          return RequestMoveOut();
        case Prop::Undo:
          return RequestUndo();
        case Prop::Shuffle:
          return RequestShuffle();
      }
    });
  }
  boundProp_ = prop;
}

void UITripleTileWindow::RequestMoveOut() { Request(Prop::MoveOut); }
void UITripleTileWindow::RequestUndo() { Request(Prop::Undo); }
void UITripleTileWindow::RequestShuffle() { Request(Prop::Shuffle); }

void UITripleTileWindow::Request(Prop prop) {
  auto* ads = AdService::GetOrCreate();
  if (!ads) return;
  ads->ShowRewarded(TextsOf(prop).placement, [this, prop, owner = eng::Owner(UIGo())](bool granted) {
    // The answer may come after the window closed, or after the prop was used by an earlier answer.
    if (!owner.Alive() || !model) return;
    if (!granted) return ShowRequestFailedToast();
    switch (prop) {
      case Prop::MoveOut:
        if (!model->moveOutUsed) MoveOutTiles(true);
        return;
      case Prop::Undo:
        if (!model->undoUsed) UndoLastTile(true);
        return;
      case Prop::Shuffle:
        if (!model->shuffleUsed) ShuffleBoard(true);
        return;
    }
  });
}

void UITripleTileWindow::OnClosePropPop() {
  PlaySound(GameAudio::ClosePop);
  EndProp();
}

// Closing the pop-up and carrying out or refusing a granted prop all end here. A revive does too,
// perhaps with no pop-up open: the listener is then 0 and nothing is removed.
void UITripleTileWindow::EndProp() {
  if (View->btn_GetProp && getPropListener_) View->btn_GetProp->onClick.Remove(getPropListener_);
  getPropListener_ = 0;
  boundProp_.reset();
  HideNode(View->go_PropPop);
  WalletBridge::Get().ShowWallet();
}

// Greys the button out and stops its taps. Nothing turns it back on; the next level starts with a
// new window.
void UITripleTileWindow::SpendButton(eng::Button* button) {
  if (!button) return;
  button->interactable = false;
  if (auto* img = button->node()->get<eng::Image>()) img->color = {0.55f, 0.55f, 0.6f, 1.f};
  eng::Node::markChanged();
}

void UITripleTileWindow::MoveOutTiles(bool granted) {
  // 1. Only a paid ad (or the revive) moves tiles.
  TileCheckerboard* board = Board();
  // moveOutUsed is not tested here: Request tests it for the ad, while a revive may move tiles
  // even after the prop has been used.
  if (!granted || !model || !board) return;
  // The three leftmost tiles that stay in the row: a triple on its way out is already gone. The row
  // may have lost tiles since the button was pressed; what is there moves, and with none the prop
  // stays unused.
  std::vector<TripleTile*> out;
  // The tiles are picked before any of them is parked, so the row is not changed while it is being
  // walked.
  for (TripleTile* t : board->currentCollectionSlots)
    if (!t->eliminating && out.size() < static_cast<std::size_t>(game::kTemporarySlots)) out.push_back(t);
  if (out.empty()) {
    Toast(kMoveOutRefused);
    EndProp();
    return;
  }
  // 2. Used for the rest of the level.
  model->moveOutUsed = true;
  SpendButton(View->btn_MoveUp);
  // 3.-4. Each flies to its temporary slot in 0.1 s, tappable again.
  for (std::size_t i = 0; i < out.size(); ++i) board->ParkInTemporarySlot(out[i], static_cast<int>(i));
  // 5. The rest of the row closes up.
  board->SlideRow(0, kRowCloseUpSeconds, eng::EaseType::OutQuad);
  // 6.-7. Nothing to undo; the pop-up goes.
  SetPreviousTile(nullptr);
  EndProp();
}

void UITripleTileWindow::UndoLastTile(bool granted) {
  TileCheckerboard* board = Board();
  if (!granted || !model || !board) return;
  // An elimination since the button was pressed may have emptied the memory.
  TripleTile* tile = model->previousTripleTileOfPiece;
  // Covers both an empty memory and a remembered tile that has left the row. The prop stays unused
  // in either case, as undoUsed is set further down.
  if (!tile || !board->InRow(tile)) {
    SetPreviousTile(nullptr);
    Toast(kUndoRefused);
    EndProp();
    return;
  }
  model->undoUsed = true;
  SpendButton(View->btn_GoBack);
  tile->ReturnToBoard(board->allTripleTileOfPiece);
  SetPreviousTile(nullptr);
  EndProp();
}

void UITripleTileWindow::ShuffleBoard(bool granted) {
  TileCheckerboard* board = Board();
  if (!granted || !model || !board) return;
  model->shuffleUsed = true;
  SpendButton(View->btn_Shuffle);
  // Every tile still on the board, in board order, and their types.
  std::vector<TripleTile*> onBoard;
  std::vector<std::string> pool;
  for (TripleTile* t : board->allTripleTileOfPiece) {
    // Tiles in the row or temporary slots and those of a triple on its way out keep their types.
    // Covered tiles take part, though they cannot be tapped.
    if (board->InRow(t) || board->InTemporarySlots(t) || t->eliminating || !t->node()->activeSelf()) continue;
    onBoard.push_back(t);
    pool.push_back(t->tileType);
    t->DisableClick();
  }
  auto& random = eng::Random::Shared();
  // Draws without putting back, so the board keeps as many tiles of each type as before and only
  // their places change. From A, B, C a pick of 1 gives B to the first tile and leaves A, C for
  // the next. The delay grows with i, so the tiles set off one after another.
  for (std::size_t i = 0; i < onBoard.size(); ++i) {
    const int pick = random.Range(0, static_cast<int>(pool.size()));
    ShuffleTile(onBoard[i], static_cast<float>(i) * kShuffleStagger, pool[pick]);
    pool.erase(pool.begin() + pick);
  }
  EndProp();
}

void UITripleTileWindow::ShuffleTile(TripleTile* tile, float delay, const std::string& newType) {
  eng::Node* n = tile->node();
  // Where the tile stands at the call is where it flies back to, so it is read before any tween
  // runs.
  const eng::Vec3 home = n->worldPosition();
  const float a = eng::Random::Shared().Range(0.f, 360.f);
  // One turn of an outward spiral round the centre, from radius 1 to radius 2.
  std::vector<eng::Vec2> spiral;
  // Thirteen points, 30 degrees apart. Starting at 90 degrees, k = 0 lies at radius 1, k = 6
  // opposite at 270 degrees and radius 1.5, and k = 12 at 90 degrees again with radius 2.
  for (int k = 0; k <= 12; ++k) {
    const float deg = std::fmod(a + 30.f * static_cast<float>(k), 360.f), rad = deg * eng::kPi / 180.f;
    const float r = 1.f + static_cast<float>(k) / 12.f;
    spiral.push_back({center.x + r * std::cos(rad), center.y + r * std::sin(rad)});
  }
  // Calm motion: the tile stays in its place and shows its new face when the spiral would have ended.
  auto seq = eng::tween::Sequence().SetReducible();
  seq.AppendInterval(delay);
  seq.Append(eng::tween::Move(n, center, kShuffleToCenterSeconds).SetEase(eng::EaseType::Linear));
  seq.Append(eng::tween::Path(n, spiral, kSpiralSeconds, eng::TweenSpace::World, true)
                 .SetEase(eng::EaseType::Linear));
  // The spiral ends in the direction it started from, so this leg runs straight inward from radius
  // 2 to radius 1.
  seq.Append(eng::tween::Path(n, {spiral.front()}, kSpiralOutSeconds, eng::TweenSpace::World)
                 .SetEase(eng::EaseType::Linear));
  seq.Append(eng::tween::Move(n, home, kShuffleHomeSeconds).SetEase(eng::EaseType::Linear));
  // newType refers to an element of the caller's pool that is erased right after this call, so the
  // function keeps a copy. Until it runs the tile has its old face and type, which is why
  // ShuffleBoard turned its taps off.
  seq.OnComplete([tile, newType] {
    tile->SetFace(newType);
    // A covered tile still refuses taps.
    if (!tile->isCovered) tile->EnableClick();
  });
  seq.SetTarget(n);
}
