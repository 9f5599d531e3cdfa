/*
 * Ends a daily game and shows its result. FinishDaily measures the attempt, records it and only
 * then opens the panel, because OnOpen reads the streak and the calendar back from the record. The
 * panel keeps the attempt it was opened with, while the record decides what is shared. Replay and
 * Home close the panel first and then act on the triple-tile window beneath, if it is still open.
 */
#include "tiles/UIDailyWindow.h"

#include <cmath>

#include "app/GameContext.h"
#include "audio_text/LanguageManager.h"
#include "audio_text/LocalizedString.h"
#include "audio_text/SoundEffect.h"
#include "engine/core/Input.h"
#include "engine/core/Modal.h"
#include "engine/core/Template.h"
#include "engine/loop/Engine.h"
#include "engine/util/Log.h"
#include "tiles/DailyPlay.h"
#include "tiles/UITripleTileWindow.h"
#include "ui/UIManager.h"

namespace {

// Cell colours by day; the two text colours below are for filled cells and pale ones.
constexpr eng::Color kWon{0.208f, 0.702f, 0.420f, 1.f};
constexpr eng::Color kLost{0.878f, 0.337f, 0.294f, 1.f};
constexpr eng::Color kMissed{0.851f, 0.812f, 0.765f, 1.f};
constexpr eng::Color kOpen{1.f, 1.f, 1.f, 1.f};
constexpr eng::Color kLightText{1.f, 1.f, 1.f, 1.f};
constexpr eng::Color kDarkText{0.541f, 0.478f, 0.416f, 1.f};

std::shared_ptr<UITripleTileWindow> TileWindow() {
  return std::static_pointer_cast<UITripleTileWindow>(UIManager::Find(typeid(UITripleTileWindow)));
}

}  // namespace

std::vector<UIFieldAttribute> UIDailyView::FieldAttributes() {
  const std::string p = "go_DailyPanel/";
  return {UI_FIELD(tx_Date, p + "tx_Date"),         UI_FIELD(tx_Result, p + "tx_Result"),
          UI_FIELD(tx_Note, p + "tx_Note"),         UI_FIELD(tx_Streak, p + "tx_Streak"),
          UI_FIELD(go_Calendar, p + "go_Calendar"), UI_FIELD(go_Cell, p + "go_Calendar/go_Cell"),
          UI_FIELD(btn_Share, p + "btn_Share"),     UI_FIELD(btn_Replay, p + "btn_Replay"),
          UI_FIELD(btn_Home, p + "btn_Home")};
}

void UIDailyWindow::OnOpen(const UIParams& uiParams) {
  if (!View) return;
  // The pointer form of the cast yields null for other parameters, and the panel then shows a
  // default Outcome instead of throwing.
  if (const auto* o = std::any_cast<Outcome>(&uiParams)) outcome = *o;
  const game::CivilDate today = daily::Today();
  if (View->tx_Date) View->tx_Date->text = daily::DateShown(outcome.date);
  if (View->tx_Result) View->tx_Result->text = daily::ResultLine(outcome.attempt);
  if (View->tx_Note) {
    View->tx_Note->text = Localized("Practice: only the first attempt counts");
    // Shown only for an attempt that did not count.
    View->tx_Note->node()->setActive(!outcome.counted);
  }
  if (View->tx_Streak) View->tx_Streak->text = daily::StreakLine(daily::DailyRecord::Streak(today));
  ShowCalendar();
  if (View->btn_Share) View->btn_Share->onClick.Add([this] { Share(); });
  if (View->btn_Replay)
    View->btn_Replay->onClick.Add([] {
      // The handler captures nothing, since it goes on after closing its own window; the window
      // beneath is looked up afresh.
      PlaySound(GameAudio::ButtonClick);
      UIManager::CloseUI<UIDailyWindow>();
      if (auto w = TileWindow()) w->ReplayLevel();
    });
  if (View->btn_Home)
    View->btn_Home->onClick.Add([] {
      PlaySound(GameAudio::ButtonClick);
      UIManager::CloseUI<UIDailyWindow>();
      if (auto w = TileWindow()) w->BackHome();
    });
  // The back key acts as the Home button, so it leaves the daily board as well as this panel.
  eng::Modal::Declare(UIGo(), eng::BackKey::Press({View->btn_Home}));
}

void UIDailyWindow::ShowCalendar() {
  if (!View->go_Calendar || !View->go_Cell) return;
  // The template itself stays hidden, which is why each clone is switched on below.
  View->go_Cell->setActive(false);
  const auto days = daily::DailyRecord::Calendar(daily::Today());
  // Columns from Monday: the first row starts on the weekday of the oldest date.
  const int firstColumn = days.empty() ? 0 : game::IsoWeekday(days.front().date) - 1;
  // 7 * 104 + 6 * 16 = 824, so the first column's centre lies at -412 + 52 = -360 and the last at
  // 360: the grid is centred on its parent.
  const float width = 7 * kCell + 6 * kGap;
  // The template is mirrored for right-to-left languages; the cells placed here follow it.
  const float side = LanguageManager::IsRightToLeft() ? -1.f : 1.f;
  for (std::size_t i = 0; i < days.size(); ++i) {
    // If the oldest date is a Wednesday, firstColumn is 2; the sixth date (i = 5) gets slot 7,
    // which is column 0 of row 1.
    const int slot = firstColumn + static_cast<int>(i);
    const int column = slot % 7, row = slot / 7;
    eng::Node* cell = eng::Templates::Clone(View->go_Cell, View->go_Calendar);
    cell->setName("Day_" + std::to_string(i));
    cell->setActive(true);
    // Each step is 104 + 16 = 120, so row 1 has its centre at -52 - 120 = -172. A side of -1 puts
    // Monday at +360.
    cell->rt.anchoredPosition = {
        side * (-width / 2 + kCell / 2 + static_cast<float>(column) * (kCell + kGap)),
        -kCell / 2 - static_cast<float>(row) * (kCell + kGap)};
    const daily::DayMark mark = days[i].mark;
    // Missed is the fallback for a mark that is none of the three named.
    if (auto* img = cell->get<eng::Image>())
      img->color = mark == daily::DayMark::Won    ? kWon
                   : mark == daily::DayMark::Lost ? kLost
                   : mark == daily::DayMark::Open ? kOpen
                                                  : kMissed;
    if (eng::Node* t = cell->find("tx_Day"))
      if (auto* text = t->get<eng::Text>()) {
        text->text = daily::LocalDigits(std::to_string(days[i].date.day));
        // Won and lost cells have strong colours and take white digits; open and missed ones are
        // pale and need dark digits.
        const bool filled = mark == daily::DayMark::Won || mark == daily::DayMark::Lost;
        text->color = filled ? kLightText : kDarkText;
      }
  }
  eng::Node::markChanged();
}

// After a practice game the shared result can differ from the one on the panel. The streak is
// taken as of today, even if the board belongs to an earlier date.
std::string UIDailyWindow::ShareText() const {
  const game::CivilDate today = daily::Today();
  const auto counted = daily::DailyRecord::ResultOf(outcome.date);
  return daily::ShareText(outcome.date, counted ? *counted : outcome.attempt,
                          daily::DailyRecord::Streak(today));
}

void UIDailyWindow::Share() {
  PlaySound(GameAudio::ButtonClick);
  const std::string text = ShareText();
  eng::Clipboard::SetText(text);
  eng::Log::Infof("daily: copied {0}", text);
  // Only the toast depends on the context; the text has been copied by then.
  if (auto* context = GameContext::GetOrCreate()) context->ShowToast(Localized("Result copied"));
}

void UITripleTileWindow::FinishDaily(bool won) {
  if (!model) return;
  const double seconds = eng::Engine::Get().time() - model->dailyStart;
  // Time runs on the engine's clock from the opening of the board and is rounded to whole seconds:
  // 83.6 becomes 84.
  const daily::DailyResult result{won, static_cast<int>(std::lround(seconds)), model->dailyTaps};
  // Filed under the date the board was opened with, so a game that runs past midnight still
  // belongs to its own day. The return value tells whether this attempt is the one that counts.
  const bool counted = daily::DailyRecord::Finish(model->dailyDate, result);
  if (View && View->go_BeginnerGuide) View->go_BeginnerGuide->setActive(false);
  UIManager::OpenUI<UIDailyWindow>(UIDailyWindow::Outcome{model->dailyDate, result, counted});
}
