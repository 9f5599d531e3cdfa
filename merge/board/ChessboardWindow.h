#pragma once
// What the merge board calls on the merge window that holds it. The window lies above the board, so
// it implements this and hands itself to Chessboard::Create; the board keeps the pointer for its own
// life, which the window's screen bounds (the board's node is inside it).
#include <nlohmann/json.hpp>

class ChessboardWindow {
 public:
  virtual ~ChessboardWindow() = default;

  // The full-screen input blocker: while shown, taps reach nothing.
  virtual bool GetMaskStatus() const = 0;
  virtual void ShowMask() = 0;
  virtual void CloseMask() = 0;

  // Idle hint and tutorial pointer.
  virtual void ResetCountTimerDontAnything(bool isCancel) = 0;
  virtual void HideGuideTip() = 0;
  virtual void HideFinger() = 0;
  virtual void FingerMove1() = 0;
  virtual void FingerMove2() = 0;
  virtual void FingerMove3() = 0;
  virtual void FingerMove5() = 0;

  // Buttons.
  virtual void ActiveBtnSend() = 0;
  virtual void CheckContainerPieceStatus() = 0;
  virtual void CloseOrganizeBoardBtn() = 0;
  virtual void SetSlideContainerOrOrganizeBoardCount() = 0;

  // The level.
  virtual void SaveProgressGameOfClassic() = 0;
  virtual void CheckIsNeedOrganizeBoard() = 0;

  // The window model's tutorial step (-1: no tutorial), moves since the last combination and combo.
  virtual int BeginnerGuideIndex() const = 0;
  virtual int StepCount() const = 0;
  virtual void SetStepCount(int value) = 0;
  virtual int BatterCount() const = 0;
  virtual void SetBatterCount(int value) = 0;

  // The window's part of the driver's {"cmd":"state","of":"merge"}. The board has filled every key
  // with what it knows; the window overwrites the values only it knows (targets, score, game over,
  // hint, buttons) in place, which keeps the key order.
  virtual void FillMergeState(nlohmann::ordered_json& state) const {}
};
