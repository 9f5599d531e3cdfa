#include "wallet/WalletDriverState.h"

#include "engine/driver/Driver.h"
#include "engine/store/SettingsStore.h"
#include "ui/UIManager.h"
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
  if (w && w->model && w->model->trueColorData) {
    balances = *w->model->trueColorData;
  } else {
    bool ok = false;
    auto j = eng::ParseOrNull(eng::SettingsStore::Get().GetString(WalletModel::kWalletDataKey, ""), &ok);
    if (ok && j.is_object()) balances = j.get<WalletData>();
  }
  a["cash"] = balances.cashBalance;
  a["diamonds"] = balances.diamondBalance;
  a["pigProgress"] = w && w->model ? w->model->pigProgress : 0;
  a["eliminationsSinceAd"] = w && w->model ? w->model->eliminationsSinceAd : 0;
  a["repeatingAdCount"] =
      w ? w->repeatingAdCount : eng::SettingsStore::Get().GetInt(UIWalletWindow::kRepeatingAdCountKey, 0);
  a["inFlight"] = {{"cash", w ? w->CashInFlight() : 0}, {"diamond", w ? w->DiamondsInFlight() : 0}};
  Json popups = Json::array();
  if (w)
    for (const std::string& p : w->VisiblePopups()) popups.push_back(p);
  a["popups"] = popups;
  if (w) a["balanceText"] = w->BalanceText();
  return a;
}

}  // namespace

void RegisterWalletDriverState() { eng::Driver::Get().RegisterState("wallet", State); }
