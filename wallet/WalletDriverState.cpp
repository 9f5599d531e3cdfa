/*
 * Answers the driver's state queries for the wallet, the goals and the rank window as JSON.
 * Windows are looked up with UIManager::Find rather than GetUI, so that asking does not open one.
 * An open wallet window gives its live figures; a closed one leaves the stored ones, or zero where
 * nothing is stored.
 */
#include "wallet/WalletDriverState.h"

#include "engine/driver/Driver.h"
#include "engine/store/SettingsStore.h"
#include "ui/UIManager.h"
#include "wallet/UIGoalsWindow.h"
#include "wallet/UIRankWindow.h"
#include "wallet/UIWalletWindow.h"
#include "wallet/WalletModel.h"

namespace {

using Json = eng::Driver::Json;

Json State() {
  auto w = std::static_pointer_cast<UIWalletWindow>(UIManager::Find(typeid(UIWalletWindow)));
  Json a;
  a["ok"] = true;
  a["open"] = static_cast<bool>(w);
  a["visible"] = w && w->WindowStatus == UIWindowStatus::Shown;
  WalletData balances;
  // An open window may still lack its model or balance record; the stored record then serves, as
  // for a closed one.
  if (w && w->model && w->model->trueColorData) {
    balances = *w->model->trueColorData;
  } else {
    bool ok = false;
    auto j = eng::ParseOrNull(eng::SettingsStore::Get().GetString(WalletModel::kWalletDataKey, ""), &ok);
    // Text that does not parse, or is not an object, leaves both balances at zero.
    if (ok && j.is_object()) balances = j.get<WalletData>();
  }
  a["cash"] = balances.cashBalance;
  a["diamonds"] = balances.diamondBalance;
  a["pigProgress"] = w && w->model ? w->model->pigProgress : 0;
  a["eliminationsSinceAd"] = w && w->model ? w->model->eliminationsSinceAd : 0;
  // Unlike the two counters above, which live in the model and read 0 without a window, this count
  // is also kept in the store and so has a value while the window is closed.
  a["repeatingAdCount"] =
      w ? w->repeatingAdCount : eng::SettingsStore::Get().GetInt(UIWalletWindow::kRepeatingAdCountKey, 0);
  a["inFlight"] = {{"cash", w ? w->CashInFlight() : 0}, {"diamond", w ? w->DiamondsInFlight() : 0}};
  Json popups = Json::array();
  if (w)
    for (const std::string& p : w->VisiblePopups()) popups.push_back(p);
  a["popups"] = popups;
  // The key is absent, not empty, while the window is closed.
  if (w) a["balanceText"] = w->BalanceText();
  return a;
}

// Works for both goal types because it reads only fields they share; titles and texts are left
// out.
template <class Goal>
Json GoalList(const std::vector<Goal>& goals) {
  Json list = Json::array();
  for (const Goal& g : goals)
    list.push_back({{"goalId", g.goalId},
                    {"progress", g.progress},
                    {"target", g.target},
                    {"reward", g.reward},
                    {"claimed", g.claimed}});
  return list;
}

// The stored goal lists, as the goals window reads them.
Json GoalsState() {
  Json a;
  a["ok"] = true;
  a["clear"] = GoalList(WalletGoals::StoredClearGoals());
  a["level"] = GoalList(WalletGoals::StoredLevelGoals());
  a["open"] = static_cast<bool>(UIManager::Find(typeid(UIGoalsWindow)));
  return a;
}

// The rank window's rows as shown, and the day they belong to.
Json RankState() {
  auto w = std::static_pointer_cast<UIRankWindow>(UIManager::Find(typeid(UIRankWindow)));
  Json a;
  a["ok"] = true;
  a["open"] = static_cast<bool>(w);
  a["day"] = w ? w->rankOpenDay : RankList::RankOpenDay();
  Json rows = Json::array();
  if (w)
    for (const RankEntry& e : w->entries)
      rows.push_back(
          {{"rank", e.rankText}, {"name", e.displayName}, {"score", e.scoreText}, {"amount", e.amountText}});
  a["rows"] = rows;
  return a;
}

}  // namespace

void RegisterWalletDriverState() {
  eng::Driver::Get().RegisterState("wallet", State);
  eng::Driver::Get().RegisterState("goals", GoalsState);
  eng::Driver::Get().RegisterState("rank", RankState);
}
