// The wallet's stored records (balances, goal lists, the day's rank list and login days, the daily
// figures), damaged in any way: read by the windows that show them, advanced, stored, read again.
#include <cstring>

#include "FuzzSupport.h"
#include "engine/store/SettingsStore.h"
#include "engine/util/DateTime.h"
#include "foundation/UserData.h"
#include "wallet/WalletGoals.h"
#include "wallet/WalletModel.h"
#include "wallet/WalletStatistics.h"
#include "wallet/rank/RankList.h"

namespace {

constexpr std::int64_t kNow = 1'700'000'000;

// Takes the text up to the next zero byte (or the rest) off the input.
std::string Next(std::string_view& text) {
  auto end = text.find('\0');
  std::string part(text.substr(0, end));
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return part;
}

void Init() {}

// The input: four bytes of the stored rank day, then zero-ended texts for the balances, the two goal
// lists, the last login date, the day's rank list, the date list and today's three figure groups.
void Run(std::string_view text) {
  auto& store = eng::SettingsStore::Get();
  store.DeleteAll();
  eng::DateTime::SetOverride(kNow);
  const std::string today = eng::DateTime::TodayString();
  int rankDay = 0;
  if (text.size() >= 4) {
    std::memcpy(&rankDay, text.data(), 4);
    text.remove_prefix(4);
    store.SetInt(RankList::kRankOpenDay, rankDay);
  }
  const std::string keys[] = {WalletModel::kWalletDataKey,
                              WalletGoals::kClearGoalsKey,
                              WalletGoals::kLevelGoalsKey,
                              RankList::kLastLoginDate,
                              RankList::ListKey(RankList::RankOpenDay()),
                              WalletStatistics::kDateListKey,
                              today + WalletStatistics::kClearancesSuffix,
                              today + WalletStatistics::kChallengeSuffix,
                              today + WalletStatistics::kWithdrawalSuffix};
  for (const auto& key : keys)
    if (!text.empty()) store.SetString(key, Next(text));

  {
    WalletModel model;
    model.LoadWalletData();
    model.AddBalances(1, 0.5f);
    model.AddPigProgress(3);
    auto clears = WalletGoals::CreateClearGoals();
    WalletGoals::AddClearProgress(clears);
    if (!clears.empty()) WalletGoals::MarkClearGoalClaimed(clears, clears.front().goalId);
    auto levels = WalletGoals::CreateLevelGoals();
    WalletGoals::AddLevelProgress(levels);
    if (WalletGoals::StoredClearGoals() != clears || WalletGoals::StoredLevelGoals() != levels) abort();
  }
  const int day = RankList::UpdateLoginDay();
  auto rows = RankList::LoadOrGenerate(day);
  if (RankList::LoadOrGenerate(day) != rows) abort();  // the day's list stays as it was
  WalletStatistics stats;
  auto figures = stats.GetTodayClearancesChallengeWithdrawal();
  if (WalletStatistics().GetTodayClearancesChallengeWithdrawal() != figures) abort();

  UserData::ResetForTests();
  store.DeleteAll();
  eng::DateTime::ClearOverride();
}

}  // namespace

TM_FUZZ_HARNESS(Init, Run)
