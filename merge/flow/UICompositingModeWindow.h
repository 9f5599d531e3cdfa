#pragma once
// The merge mode's screen: one level of the merge board, from its opening to its won panel.
//
//   auto w = UIManager::OpenUI<UICompositingModeWindow>({}, true);   // restores the stored level
//   nav->Push(w, true);
//
// Opening reads the stored GameClassicData; the first show sets up or restores the board and the
// target row, or starts the tutorial on a first game. The player deals (btn_Send), combines full
// containers (btn_Composition), organizes the board for a rewarded ad (btn_OrganizeBoard) and leaves
// with btn_backHome or the settings page; a level of five targets ends with the won panel, whose OK
// opens the next level five numbers higher.
//
// Timing: every delay of the window is a one-shot timer owned by the window's life token and every
// animation is owned by a node of its screen, so closing the window ends exactly its own pending work
// (the board's dies with the board's nodes); other timers of the app go on. Ad answers arriving after
// the window has closed are dropped.
//
// Saving: BackHome, the settings page's back home and the application pause save the level. Nothing
// is saved while the tutorial runs (an interrupted tutorial starts again) nor once the won panel has
// stored the next level. A save made between the win and the panel stores the next level, as the panel
// would, and the win itself stores the next level already, so a game killed before its panel keeps
// it. A save in the middle of a combination writes the board, targets and score as they stood
// before it; a score step still waiting for its delay is counted before saving.
//
// Input: the full-screen blocker spr_Mask holds every tap while a deal, combination or organize is in
// flight; the watchdog of OnUpdate lifts it after 5 s whatever happened.
//
// No dead end: when nothing on the board can move and no ad can organize it or open an extra
// container, a banner says so and offers to play the level again (StuckBoardBanner.h).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Owner.h"
#include "engine/tween/Tween.h"
#include "foundation/GameClassicData.h"
#include "merge/board/Chessboard.h"
#include "merge/flow/CompositingModeModel.h"
#include "merge/flow/StuckBoardBanner.h"
#include "pages/GameModeWindow.h"
#include "ui/UIBase.h"

class UICompositingModeView : public UIView {
 public:
  eng::Image* spr_Bg = nullptr;
  // Head.
  eng::Text* tmp_Score1 = nullptr;
  eng::Text* tmp_Score2 = nullptr;
  eng::Text* tmp_Score3 = nullptr;
  eng::Button* btn_setting = nullptr;
  eng::Button* btn_backHome = nullptr;
  eng::Node* go_targetScoreTip = nullptr;
  eng::Text* tx_tipTargetText = nullptr;
  eng::Node* go_TargetProgressManager = nullptr;
  eng::Button* btn_passCurrentLevel = nullptr;
  eng::Button* btn_chonglai = nullptr;
  eng::Button* btn_SwitchTX = nullptr;
  // Body.
  eng::Node* go_Chessboard = nullptr;
  eng::Node* go_BatterEffect = nullptr;
  eng::Node* go_Good = nullptr;
  eng::Node* go_Cool = nullptr;
  eng::Node* go_Amazing = nullptr;
  eng::Node* go_Excellen = nullptr;
  // Feet.
  eng::Button* btn_Send = nullptr;
  eng::Node* go_ParticleSendBtn = nullptr;
  eng::Button* btn_Composition = nullptr;
  eng::Node* go_ParticleComposition = nullptr;
  eng::Button* btn_OrganizeBoard = nullptr;
  eng::Node* go_Finger = nullptr;
  eng::Node* ex_1BeginnerGuide = nullptr;
  eng::Node* ex_2BeginnerGuide = nullptr;
  eng::Node* ex_3BeginnerGuide = nullptr;
  eng::Node* ex_4BeginnerGuide = nullptr;
  eng::Node* ex_5BeginnerGuide = nullptr;
  eng::Node* go_guideTip = nullptr;
  eng::Text* tx_guideTip = nullptr;
  eng::Node* go_StuckBanner = nullptr;
  eng::Node* go_Congratulations = nullptr;
  eng::Node* go_CongratulationsBg = nullptr;
  eng::Text* tx_passCurrentLevel = nullptr;
  eng::Button* btn_OkButton = nullptr;
  // Over the regions.
  eng::Image* spr_Mask = nullptr;
  eng::Node* go_PrivacyPolicy = nullptr;
  eng::Button* btn_AcceptPrivacy = nullptr;
  eng::Button* btn_ClosePrivacy = nullptr;
  eng::Button* btn_Terms = nullptr;
  eng::Button* btn_Privacy = nullptr;

  std::string PrefabPath() const override { return "Resources/UIPrefab/UICompositingModeWindow"; }
  std::vector<UIFieldAttribute> FieldAttributes() override;
};

class UICompositingModeWindow : public UIWindow<UICompositingModeView>,
                                public ChessboardWindow,
                                public GameModeWindow {
  TM_UI_WINDOW(UICompositingModeWindow)
 public:
  static UIViewAttribute ViewAttribute() {
    return UIViewAttribute::Of<UICompositingModeView>(UILayer::Normal);
  }

  // Seconds.
  static constexpr float kActionDelay = 0.01f;
  static constexpr float kTutorialDelay = 1.5f;
  static constexpr float kPraiseDelayInCombo = 1.3f;
  static constexpr float kPraiseDelay = 0.4f;
  static constexpr float kShakeDelay = 0.1f;
  static constexpr float kScoreDelay = 1.3f;
  static constexpr float kScoreCountSeconds = 1.f;
  static constexpr float kDisposableReturnDelay = 1.f;
  static constexpr float kWinDelayMany = 3.f;
  static constexpr float kWinDelay = 1.8f;
  static constexpr float kOrganizeHiddenSeconds = 3.f;
  static constexpr float kPopSeconds = 0.2f;
  static constexpr float kFingerFadeSeconds = 0.5f;
  static constexpr float kPulseSeconds = 0.5f;
  static constexpr float kPulseScale = 1.05f;
  static constexpr float kWatchdogSeconds = 5.f;
  static constexpr float kIdleSeconds = 5.f;
  static constexpr float kPraiseSeconds = 1.3f;
  static constexpr const char* kPassLevelPlacement = "ClassicPassCurrentLevel";
  static constexpr const char* kOrganizePlacement = "ClassicOrganizeBoard";
  static constexpr const char* kNextGoalText = "Next goal, synthesize";
  static constexpr const char* kTargetEvent = "ClassicComposite_d0";

  std::unique_ptr<CompositingModeModel> model;
  // The stored level read at opening; none on the very first game.
  std::optional<GameClassicData> savedRecord;
  eng::CanvasGroup* btnSendCanvasGroup = nullptr;
  eng::CanvasGroup* btnCompositionCanvasGroup = nullptr;
  bool isgameover = false;
  float countTimerMask = 0.f;
  float countTimerDontAnything = 0.f;
  int hintType = 0;  // 0 none, 1 compose button, 2 container outlines, 3 send button
  std::vector<ContainerPieces*> hintContainerPieces;
  bool ParticleSendBtnIsPlaying = false;
  eng::TweenHandle sendBtnCatchUserAnimator;
  int registerCheckIsNeedOrganizeBoard = 0;  // a timer id; nothing creates it
  std::vector<ContainerPiecesGroup*> disposableGroups;
  int totalClearCount = 0;
  std::vector<int> groupIndexs;
  int countCompositing = 0;
  bool isShowTimeFirst = true;
  // Says when the board has no way on, and offers a replay or, once an ad is ready, organizing.
  StuckBoardBanner stuckBanner;

  CompositingModeModel& Model() { return *model; }
  Chessboard* Board() const { return model ? model->compositingChessboard : nullptr; }

  // --- Lifecycle ---
  void OnOpen(const UIParams& uiParams) override;
  void OnShow() override;
  void OnClose(const UIParams& uiParams) override;
  // The input watchdog, then the idle hint.
  void OnUpdate() override;

  // --- What the board calls (ChessboardWindow) ---
  bool GetMaskStatus() const override;
  void ShowMask() override;
  // Off; outside the tutorial the send button then follows the containers, since every move and
  // unlock of the board ends here.
  void CloseMask() override;
  void ResetCountTimerDontAnything(bool isCancel) override;
  void HideGuideTip() override;
  void HideFinger() override;
  void FingerMove1() override;
  void FingerMove2() override;
  void FingerMove3() override;
  void FingerMove4();
  void FingerMove5() override;
  void ActiveBtnSend() override;
  // Enables the send button when a container is Normal; the tutorial sets its buttons itself.
  void CheckContainerPieceStatus() override;
  void CloseOrganizeBoardBtn() override;
  void SetSlideContainerOrOrganizeBoardCount() override;
  void SaveProgressGameOfClassic() override;
  void CheckIsNeedOrganizeBoard() override;
  int BeginnerGuideIndex() const override { return model ? model->beginnerGuideIndex : -1; }
  int StepCount() const override { return model ? model->stepCount : 0; }
  void SetStepCount(int value) override {
    if (model) model->stepCount = value;
  }
  int BatterCount() const override { return model ? model->batterCount : 0; }
  void SetBatterCount(int value) override {
    if (model) model->batterCount = value;
  }
  void FillMergeState(nlohmann::ordered_json& state) const override;

  // --- Buttons ---
  void SendCard();
  void Compositing();
  void OrganizeBoardRequest();
  void BackHome() override;
  void ShowSetting();
  void PassLevel();
  void BtnOkButton();
  // Writes a fresh record of the current level; the open board stays as it is.
  void Replay();
  void SwitchOutLine();
  void OnAcceptPrivacyClick();

  // --- The settings page (GameModeWindow) ---
  GameMode Mode() const override { return GameMode::Mystery; }
  // Replay, then this window closes and a fresh one plays the record in its place.
  void ReplayLevel() override;
  eng::Button* SettingsButton() const override { return View ? View->btn_setting : nullptr; }
  // Closes the open merge window and opens a new one on the stored level in its place on the stack.
  static void Reopen();

  // --- Steps of a combination ---
  void AfterCompositingPieceMove(ContainerPiecesGroup* group, Piece* last, ContainerPieces* container);
  void AfterCompositingDisposable(const std::vector<ContainerPiecesGroup*>& groups);
  // The score of one combination: its values before the step and its number of containers.
  void ComputeScore(const std::vector<int>& values, int clearCount);
  // What ComputeScore would add now.
  int ScoreOf(const std::vector<int>& values, int clearCount) const;
  // The score once every score step still waiting has run, at the combo count of now.
  int ScoreWithPending() const;
  void ShowScore(int from, int to);

  // --- Button states ---
  void ActiveCompositingButton();
  void NotActiveCompositingButton();
  void FullContainerCallBack();
  bool SendEnabled() const;
  bool CompositionEnabled() const;
  // The level is under way outside the tutorial, nothing is in flight, and the board is stuck.
  bool BoardStuck() const;

  // --- Target row and tip ---
  void ShowTargetScoreTip();
  void HideTargetScoreTip();
  void ShowGuideTip();
  std::string TargetTipText(int target) const;

  // --- Settings from the remote values ---
  void initConfigs();

  // Runs fn after the delay, unless the window has closed by then.
  int After(float seconds, std::function<void()> fn);

 private:
  eng::LifeToken life_;
  // The board, targets and score as they stood when the combination in flight began: what a save
  // writes until it has ended.
  bool compositingRunning_ = false;
  int scoreBeforeCompositing_ = 0;
  int currentTargetBeforeCompositing_ = 5;
  // Score steps waiting for their delay.
  struct PendingScore {
    int serial = 0;
    int timer = 0;
    std::vector<int> values;
    int clearCount = 0;
  };
  std::vector<PendingScore> pendingScores_;
  int scoreSerial_ = 0;
  bool passLevelDone_ = false;
  eng::TweenHandle fingerSequence_;
  eng::TweenHandle organizeTween_;
  eng::TweenHandle guideTipTween_;
  eng::TweenHandle targetTipTween_;
  std::vector<eng::TweenHandle> scoreTweens_;

  void BindButtons();
  void BindPrivacy();
  void BindStuckBanner();
  void StartTutorial();
  void TutorialCompositing(ContainerPieces* container);
  void EndTutorial();
  void DealNormal();
  void DealTutorial(int index);
  void SendToContainer(ContainerPieces* container, const std::vector<DealtPiece>& pieces);
  void ScheduleScore(float delay);
  void RunPendingScores();
  void PlayPraise(int clearCount);
  void AfterLastCompositing();
  void LevelWon();
  GameClassicData NextLevelRecord(int score) const;
  GameClassicData StoredRecord() const;
  void FingerMove(eng::Node* mark, const std::string* caption, bool enableSend);
  // The highlight ring of the mark the finger points at; none hides them all.
  void ShowMark(eng::Node* shown);
  void SetSendEnabled(bool on);
  void SetCompositionEnabled(bool on);
  void SetButtonResponds(eng::Button* button, bool on);
  void StartIdleHint();
  void Watchdog(float dt);
  void SetTargetRow(int target, bool initial);
};

// The containers that share the value most of them carry (first met wins a tie), in map order;
// empty when no value is carried by more than one.
template <class K>
std::vector<K> GetKeysWithMostRepeatedValue(const std::vector<std::pair<K, int>>& map) {
  std::vector<std::pair<int, std::vector<K>>> byValue;  // in the order values were first met
  for (const auto& [key, value] : map) {
    auto it = byValue.begin();
    while (it != byValue.end() && it->first != value) ++it;
    if (it == byValue.end())
      byValue.push_back({value, {key}});
    else
      it->second.push_back(key);
  }
  const std::vector<K>* best = nullptr;
  for (const auto& entry : byValue)
    if (!best || entry.second.size() > best->size()) best = &entry.second;
  if (!best || best->size() <= 1) return {};
  return *best;
}
