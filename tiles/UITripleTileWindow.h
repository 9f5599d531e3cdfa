#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "pages/GameModeWindow.h"
#include "tiles/TripleTileModel.h"
#include "ui/UIBase.h"
#include "wallet/WalletBridge.h"

class DeadEndHint;
class LevelStartBanner;
class TileCheckerboard;
class TripleTile;

class UITripleTileView : public UIView {
 public:
  eng::Image* spr_BgBig = nullptr;
  eng::Node* go_Checkerboard = nullptr;
  eng::Button* btn_Settings = nullptr;
  eng::Button* btn_MoveUp = nullptr;
  eng::Button* btn_GoBack = nullptr;
  eng::Button* btn_Shuffle = nullptr;
  eng::Node* go_PropPop = nullptr;
  eng::Text* tx_PropTitle = nullptr;
  eng::Image* spr_PropIconMove = nullptr;
  eng::Image* spr_PropIconGoBack = nullptr;
  eng::Image* spr_PropIconShuffle = nullptr;
  eng::Text* tx_PropExplainText = nullptr;
  eng::Button* btn_GetProp = nullptr;
  eng::Text* tx_PropButtonText = nullptr;
  eng::Button* btn_ClosePropPop = nullptr;
  eng::Node* go_BeginnerGuide = nullptr;
  eng::Node* go_finger = nullptr;
  eng::Node* go_firstPlayTips = nullptr;
  eng::Text* tx_firstPlayTips = nullptr;
  eng::Node* go_ClearEffect1 = nullptr;
  eng::Node* go_ClearEffect2 = nullptr;
  eng::Node* go_ClearEffect3 = nullptr;
  eng::Node* go_CompletelyPop = nullptr;
  eng::Text* tx_CompletelyPopOfLevel = nullptr;
  eng::Node* go_Start = nullptr;
  eng::Node* go_PrivacyPolicy = nullptr;
  eng::Button* btn_ClosePrivacy = nullptr;
  eng::Button* btn_AcceptPrivacy = nullptr;
  eng::Button* btn_Terms = nullptr;
  eng::Button* btn_Privacy = nullptr;
  eng::Node* go_DeadEndHint = nullptr;

  std::string PrefabPath() const override { return "Resources/UIPrefab/UITripleTileWindow"; }
  std::vector<UIFieldAttribute> FieldAttributes() override;
};

// The screen of the triple-tile mode. One window plays one level: completing, restarting or replaying
// closes it and opens a new one.
class UITripleTileWindow : public UIWindow<UITripleTileView>, public GameModeWindow {
  TM_UI_WINDOW(UITripleTileWindow)
 public:
  static UIViewAttribute ViewAttribute() { return UIViewAttribute::Of<UITripleTileView>(UILayer::Normal); }

  static constexpr float kTutorialDelay = 1.f;
  static constexpr float kClearEffectSeconds = 1.2f;
  static constexpr float kReopenDelay = 1.f;

  std::unique_ptr<TripleTileModel> model;
  int tutorialStep = 0;
  eng::Vec3 center;  // the world point under the middle of the screen
  LevelStartBanner* banner = nullptr;
  DeadEndHint* deadEndHint = nullptr;

  // Handed to OnOpen, it plays the day's board (tiles/DailyPlay.h) instead of the stored level.
  struct DailyParams {};

  void OnOpen(const UIParams& uiParams) override;
  void OnShow() override;

  int GetLevelIndex() const;
  bool IsDaily() const { return model && model->daily; }
  // An accepted tap on a tile.
  void CountTap() {
    if (model) ++model->dailyTaps;
  }
  TileCheckerboard* Board() const { return model ? model->tileOfCheckerboard : nullptr; }
  void SetPreviousTile(TripleTile* tile);
  void PlayClearEffect(eng::Vec3 position);
  void OnLevelFailed();
  void OnLevelCompleted();
  void TutorialStep1();
  void TutorialStep2();
  void TutorialStep3();
  void FinishTutorial();
  // A tap has settled (its settle check, or its triple left the row): the board is asked whether it
  // can still be cleared.
  void OnTapSettled();

  // The three props, each paid by a rewarded ad and used once per level. A prop button opens the
  // shared pop-up (or refuses with a toast); its get button asks for the ad; the ad's answer, which
  // may come many frames later, carries the prop out if its condition still holds then.
  enum class Prop { MoveOut, Undo, Shuffle };
  static constexpr float kShuffleToCenterSeconds = 0.05f, kSpiralSeconds = 1.5f, kSpiralOutSeconds = 0.05f,
                         kShuffleHomeSeconds = 0.05f, kShuffleStagger = 0.001f;
  static constexpr float kRowCloseUpSeconds = 1.f;
  void OnMoveOutClick();
  void OnUndoClick();
  void OnShuffleClick();
  void OnClosePropPop();
  void RequestMoveOut();
  void RequestUndo();
  void RequestShuffle();
  // Also the wallet's revive, which moves three of the eight tiles out.
  void MoveOutTiles(bool granted);
  void UndoLastTile(bool granted);
  void ShuffleBoard(bool granted);
  // One tile's flight: to the centre, once round an outward spiral, back home with its new type.
  void ShuffleTile(TripleTile* tile, float delay, const std::string& newType);
  // The prop whose pop-up is open, if any.
  std::optional<Prop> OpenProp() const { return boundProp_; }

  // What the wallet overlay may call back into: the revive, the restart, the end of the tutorial.
  TileWindowCallbacks Callbacks();
  // Closes the open triple-tile window and opens a new one, which plays the stored level; the new one
  // takes the old one's place on the page stack.
  static void Reopen();
  GameMode Mode() const override { return GameMode::Classic; }
  void ReplayLevel() override { Reopen(); }
  eng::Button* SettingsButton() const override { return View ? View->btn_Settings : nullptr; }
  // Runs fn after the delay on the timer utility, unless the window's screen is gone by then.
  void After(float seconds, std::function<void()> fn);

 private:
  std::optional<Prop> boundProp_;
  int getPropListener_ = 0;
  void OpenPropPop(Prop prop);
  void Request(Prop prop);
  // Hides the pop-up, shows the wallet again and unbinds the get button.
  void EndProp();
  // A used prop's button takes no more taps and looks spent.
  void SpendButton(eng::Button* button);
  void BindPrivacy();
  void BindButtons();
  bool BuildCheckerboard();
  void StartTutorial();
  void BindDeadEndHint();
  // The day's board is over: its result is offered to the record and the result panel opens.
  void FinishDaily(bool won);
};
