/*
 * Fills the two tabs of the goals window with rows cloned from hidden templates and switches
 * between them. OnOpen hides the templates, builds the pass-level rows and shows their tab; the
 * elimination rows wait for the first tap on the other header. A stored goal passes through
 * AddRow, which clones and binds a row, and then through the row's ShowRow, which writes the goal
 * into it. The two built flags keep later taps from cloning the same rows again.
 */
#include "wallet/UIGoalsWindow.h"

#include "audio_text/SoundEffect.h"
#include "engine/core/Modal.h"
#include "engine/core/Template.h"
#include "engine/util/Log.h"
#include "ui/UIManager.h"
#include "wallet/WalletGoals.h"
#include "wallet/WalletShared.h"

std::vector<UIFieldAttribute> UIGoalsView::FieldAttributes() {
  const std::string panel = "go_GoalsPanel/", level = panel + "go_PassLevelScrollView/",
                    clear = panel + "go_ClearScrollView/";
  return {UI_FIELD(btn_PassLevel, panel + "btn_PassLevel"),
          UI_FIELD(btn_Clear, panel + "btn_Clear"),
          UI_FIELD(btn_Close, panel + "btn_Close"),
          UI_FIELD(go_PassLevelScrollView, panel + "go_PassLevelScrollView"),
          UI_FIELD(go_ClearScrollView, panel + "go_ClearScrollView"),
          UI_FIELD(go_PassLevelContainer, level + "go_PassLevelContainer"),
          UI_FIELD(go_ClearContainer, clear + "go_ClearContainer"),
          UI_FIELD(go_ConnectOfPassLevelScrollView,
                   level + "go_PassLevelContainer/go_ConnectOfPassLevelScrollView"),
          UI_FIELD(go_ConnectOfClearScrollView, clear + "go_ClearContainer/go_ConnectOfClearScrollView")};
}

void UIGoalsWindow::OnOpen(const UIParams&) {
  if (!View) return;
  // The templates are nodes inside the containers that receive the clones, so left active they
  // would show as extra rows without a goal.
  for (eng::Node* rowTemplate : {View->go_ConnectOfPassLevelScrollView, View->go_ConnectOfClearScrollView})
    if (rowTemplate) rowTemplate->setActive(false);
  levelTab_.Bind(View->btn_PassLevel ? View->btn_PassLevel->node() : nullptr);
  clearTab_.Bind(View->btn_Clear ? View->btn_Clear->node() : nullptr);
  // 1.
  FillLevelGoals();
  SelectTab(true);
  // 2.
  if (View->btn_PassLevel) View->btn_PassLevel->onClick.Add([this] { ShowLevelGoals(); });
  if (View->btn_Clear) View->btn_Clear->onClick.Add([this] { ShowClearGoals(); });
  if (View->btn_Close)
    View->btn_Close->onClick.Add([] {
      PlaySound(GameAudio::ClosePop);
      UIManager::CloseUI<UIGoalsWindow>();
    });
  eng::Modal::Declare(UIGo(), eng::BackKey::Press({View->btn_Close}));
}

// The clone is switched on here because OnOpen has switched its template off. Bind must come
// before the caller's ShowRow, which writes to the parts Bind has looked up. The index keeps the
// node names apart: LevelGoalRow_0, LevelGoalRow_1 and so on.
template <class Row>
Row* UIGoalsWindow::AddRow(eng::Node* rowTemplate, eng::Node* container, std::size_t index,
                           const char* name) {
  eng::Node* n = eng::Templates::Clone(rowTemplate, container);
  n->setName(name + std::to_string(index));
  n->setActive(true);
  auto* row = n->add<Row>();
  row->Bind();
  return row;
}

void UIGoalsWindow::FillLevelGoals() {
  // Set before the checks, so a view without the template or the container counts as built with no
  // rows, and later taps do not try again.
  levelRowsBuilt = true;
  if (!View->go_ConnectOfPassLevelScrollView || !View->go_PassLevelContainer) return;
  const auto goals = WalletGoals::StoredLevelGoals();
  for (std::size_t i = 0; i < goals.size(); ++i) {
    auto* row = AddRow<LevelGoalRow>(View->go_ConnectOfPassLevelScrollView, View->go_PassLevelContainer, i,
                                     "LevelGoalRow_");
    row->ShowRow(goals[i]);
    levelRows.push_back(row);
  }
}

void UIGoalsWindow::FillClearGoals() {
  clearRowsBuilt = true;
  if (!View->go_ConnectOfClearScrollView || !View->go_ClearContainer) return;
  const auto goals = WalletGoals::StoredClearGoals();
  for (std::size_t i = 0; i < goals.size(); ++i) {
    auto* row =
        AddRow<ClearGoalRow>(View->go_ConnectOfClearScrollView, View->go_ClearContainer, i, "ClearGoalRow_");
    row->ShowRow(goals[i]);
    clearRows.push_back(row);
  }
}

void UIGoalsWindow::ShowLevelGoals() {
  PlaySound(GameAudio::ButtonClick);
  if (!levelRowsBuilt) FillLevelGoals();
  SelectTab(true);
}

void UIGoalsWindow::ShowClearGoals() {
  PlaySound(GameAudio::ButtonClick);
  if (!clearRowsBuilt) FillClearGoals();
  SelectTab(false);
}

// One flag drives both headers and both scroll views, so the two lists are never switched on
// together. It builds no rows itself; the callers fill a tab before they select it.
void UIGoalsWindow::SelectTab(bool level) {
  levelTab_.SetSelected(level);
  clearTab_.SetSelected(!level);
  if (View->go_PassLevelScrollView) View->go_PassLevelScrollView->setActive(level);
  if (View->go_ClearScrollView) View->go_ClearScrollView->setActive(!level);
}
