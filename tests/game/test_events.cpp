// The event rules and the tracker: day windows, count limits and retention windows measured from the
// first launch on the game's date-time source, typed parameters in analytics.jsonl, and stored tables.
#include <climits>

#include "test_ads_support.h"
#include "tiles/TileShared.h"

namespace adstest {
namespace {

// The tests move an override clock to offsets from kT0 and ask ReportConditions whether an event
// may go out, or send it through TrackerManager and read back what was written. ReportConditions
// keeps its windows and counts in the settings store, so a second object built later goes on from
// the first one's tables. Several tests use this: they build one object to fill the store, change
// the clock or a stored text, then build another. EventNames() gives the names written since its
// previous call, so each expectation lists just the new events.
class EventsTest : public AdsFixture {};

// The two kinds of window end differently. A "mins" window is open up to but not including its
// last second, while a "stay" window includes both of its ends. At exactly one day mins_1_d0 is
// refused and second_stay is allowed.
TEST_F(EventsTest, EachRuleWindowOpensAndClosesOnItsSecond) {
  struct Case {
    const char* name;
    std::int64_t at;  // seconds after the first launch
    bool allowed;
  };
  // Rows sit one second either side of a boundary so that a changed comparison shows up.
  // second_stay, for example, is refused at 86400 - 1 seconds, allowed at 86400 and at 172800, and
  // refused at 172801.
  const Case cases[] = {
      {"mins_1_d0", kDay - 1, true},
      {"mins_1_d0", kDay, false},
      {"mins_1_d0", kDay + 1, false},
      {"mins_5_d7", 7 * kDay - 1, true},
      {"mins_5_d7", 7 * kDay, false},
      {"classic_mins_1_d7", 7 * kDay - 1, true},
      {"second_stay", kDay - 1, false},
      {"second_stay", kDay, true},
      {"second_stay", 2 * kDay, true},
      {"second_stay", 2 * kDay + 1, false},
      {"three_stay", 3 * kDay - 1, false},
      {"three_stay", 3 * kDay, true},
      {"three_stay", 6 * kDay, true},
      {"three_stay", 6 * kDay + 1, false},
      {"seven_stay", 7 * kDay - 1, false},
      {"seven_stay", 30 * kDay, true},
      {"seven_stay", 30 * kDay + 1, false},
      {"first_day20minute", kDay - 1, true},
      {"first_day20minute", kDay, false},
      // Revenue and ad-count rules that nothing feeds never pass.
      {"three_days01", 0, false},
      {"first_day20ad_ecpm2", 0, false},
      // No rule at all: always.
      {"FirstEntryClassic", 400 * kDay, true},
      {"ClassicComposite_d0_5", 2 * kDay, true},
  };
  // Built before the loop moves the clock, so all cases are measured from one first launch.
  // Building it inside the loop could anchor the windows to the case's own time.
  ReportConditions rules;  // first launch at kT0
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at +" + std::to_string(c.at));
    // The override is an absolute time, not a step, so the rows may go backwards: second_stay at
    // one day less a second follows a row at seven days.
    eng::DateTime::SetOverride(kT0 + c.at);
    EXPECT_EQ(rules.CanReport(c.name), c.allowed);
  }
}

TEST_F(EventsTest, TheTablesAreAnchoredToTheFirstLaunchAndStored) {
  { ReportConditions first; }
  auto& store = eng::SettingsStore::Get();
  // The table is one JSON text that maps an event name to an absolute second, so these checks need
  // kT0 added to the window's length.
  auto term = json::parse(store.GetString(ReportConditions::kFaceBookTermTime));
  // The stored value is the first second at which the event is refused, not the last one allowed.
  EXPECT_EQ(term["mins_1_d0"], kT0 + kDay);
  EXPECT_EQ(term["three_days02"], kT0 + 3 * kDay);
  EXPECT_EQ(term["mins_1_d7"], kT0 + 7 * kDay);
  // A retention window is stored as a pair, start then end, and CanReport accepts both of these
  // seconds. Here they are 7 and 30 days after the first launch.
  EXPECT_EQ(json::parse(store.GetString(ReportConditions::kReportRetainedConditions))["seven_stay"],
            json::array({kT0 + 7 * kDay, kT0 + 30 * kDay}));
  // The counters are written at the first launch, before an event has been sent.
  EXPECT_EQ(json::parse(store.GetString(ReportConditions::kRecordReportEventCount)).size(), 9u);
  // Parsing both sides compares the content, so the order of the keys in the stored text does not
  // matter.
  EXPECT_EQ(json::parse(store.GetString(ReportConditions::kRecordAdShowCount)),
            json::parse(R"({"Banner":0,"Interstitial":0,"Rewarded":0,"Null":0})"));
  EXPECT_EQ(store.GetString(ReportConditions::kRecordAdShowEcpm), "[]");

  // A launch two days later keeps the first launch's windows.
  eng::DateTime::SetOverride(kT0 + 2 * kDay);
  // This object is built at two days but must read the stored anchor. Had it measured from its own
  // start, mins_1_d0 would be at age zero and open again.
  ReportConditions later;
  EXPECT_FALSE(later.CanReport("mins_1_d0"));
  EXPECT_TRUE(later.CanReport("mins_1_d7"));
}

TEST_F(EventsTest, CountLimitedEventsGoOutOnceAndOthersEveryTime) {
  StartTracker();
  // The limit for this event is one, so the second pass of the loop is dropped. mins_1_d0 has a
  // day window but no count limit, so all three of its sends go out.
  for (int i = 0; i < 2; ++i) TrackerManager::SendEvent("first_day20minute");
  for (int i = 0; i < 3; ++i) TrackerManager::SendEvent("mins_1_d0");
  EXPECT_EQ(EventNames(),
            (std::vector<std::string>{"first_day20minute", "mins_1_d0", "mins_1_d0", "mins_1_d0"}));
  // The counter counts events that went out, not attempts: two sends leave it at 1.
  EXPECT_EQ(GameLauncher::logReportingUtil->recordReportEventCount["first_day20minute"], 1);

  // "three_stay": dropped one second before its window, sent at its start, never again.
  eng::DateTime::SetOverride(kT0 + 3 * kDay - 1);
  // A refusal must not use up the event's one send. If this early attempt were counted, the send
  // at the start of the window would be refused too.
  TrackerManager::SendEvent("three_stay");
  eng::DateTime::SetOverride(kT0 + 3 * kDay);
  TrackerManager::SendEvent("three_stay");
  // Four days is still inside the three-to-six-day window, so it is the count that refuses this
  // send.
  eng::DateTime::SetOverride(kT0 + 4 * kDay);
  TrackerManager::SendEvent("three_stay");
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"three_stay"}));
  // The stored table is checked as well as the live one, since a count kept only in memory would
  // let the event out again after a restart.
  EXPECT_EQ(json::parse(
                eng::SettingsStore::Get().GetString(ReportConditions::kRecordReportEventCount))["three_stay"],
            1);
}

TEST_F(EventsTest, EventsBeforeTheRemoteServicesAreUpAreDroppedAndNotCounted) {
  // The rules are put in place by hand and StartTracker() is not used, so a dropped event here is
  // due to the remote services and not to missing rules.
  GameLauncher::logReportingUtil = std::make_shared<ReportConditions>();
  TrackerManager* t = TrackerManager::GetOrCreate();
  TrackerManager::SendEvent("first_day20minute");
  // Init() starts the check but does not finish it, so the next send still falls in the waiting
  // time.
  t->remoteConfigManager->Init();
  TrackerManager::SendEvent("first_day20minute");  // the check is still running
  EXPECT_TRUE(EventNames().empty());
  // Both early attempts leave the count at 0. The event may go out once, so a count of 1 here
  // would lose it for good.
  EXPECT_EQ(GameLauncher::logReportingUtil->recordReportEventCount["first_day20minute"], 0);
  // The virtual clock has to run for the check to finish; after 0.3 seconds the same event passes.
  Seconds(0.3);
  TrackerManager::SendEvent("first_day20minute");
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"first_day20minute"}));
  // Without rules nothing goes out either.
  GameLauncher::logReportingUtil.reset();
  // FirstEntryClassic has no rule and passes at whatever time it is asked, so its loss here comes
  // from the missing rules object alone.
  TrackerManager::SendEvent("FirstEntryClassic");
  EXPECT_TRUE(EventNames().empty());
}

TEST_F(EventsTest, CompositeEventsFollowTheRuleOfTheirBaseName) {
  StartTracker();
  // One call sends two events for level 3: one with a first-day window on its base name, and one
  // without a rule.
  tiles::SendLevelEndEvents(3);
  EXPECT_EQ(EventNames(),
            (std::vector<std::string>{"ClassicTripleTileComplete_d0_3", "ClassicTripleTileCompleteAll_3"}));
  // Ten seconds after the first day the "_d0" event has lost its window, while the "All" event
  // still goes out.
  eng::DateTime::SetOverride(kT0 + kDay + 10);
  tiles::SendLevelEndEvents(3);
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"ClassicTripleTileCompleteAll_3"}));
  // The merge target event: its own name has no rule, its base name's day window closed.
  EXPECT_FALSE(GameLauncher::logReportingUtil->CanReport("ClassicComposite_d0"));
  // CanReport looks up the name just as it is given. With the "_5" suffix it finds no rule and
  // answers yes, so code that sends a suffixed event has to ask with the base name for the day
  // window to hold.
  EXPECT_TRUE(GameLauncher::logReportingUtil->CanReport("ClassicComposite_d0_5"));
}

TEST_F(EventsTest, ParametersKeepTheirTypesInTheAnalyticsFile) {
  StartTracker();
  TrackerManager::SendEvent("FirstEntryClassic");
  // The i64 value is above 2147483647, so it would come back changed if it passed through a 32-bit
  // integer. The bool stands for a type the tracker does not support.
  TrackerManager::SendEvent("TypedProbe", {{"i32", 3},
                                           {"i64", static_cast<std::int64_t>(5000000000)},
                                           {"f", 0.5f},
                                           {"d", 0.25},
                                           {"s", "text"},
                                           {"flag", true}});
  auto lines = FileEvents();
  ASSERT_EQ(lines.size(), 2u);
  // The whole line is compared, which fixes its three keys and shows that an event without
  // parameters still carries an empty "params" object.
  EXPECT_EQ(lines[0], json::parse(R"({"time":)" + std::to_string(eng::DateTime::NowUtcSeconds()) +
                                  R"(,"name":"FirstEntryClassic","params":{}})"));
  const json& p = lines[1]["params"];
  EXPECT_TRUE(p["i32"].is_number_integer());
  EXPECT_EQ(p["i32"], 3);
  EXPECT_TRUE(p["i64"].is_number_integer());
  EXPECT_EQ(p["i64"], 5000000000LL);
  EXPECT_TRUE(p["f"].is_number_float());
  // 0.5 has an exact binary form, so widening it from float to double leaves it equal. A value
  // such as 0.1f would not compare equal to 0.1.
  EXPECT_EQ(p["f"], 0.5);
  EXPECT_TRUE(p["d"].is_number_float());
  EXPECT_EQ(p["s"], "text");
  EXPECT_EQ(p["flag"], "") << "an unsupported type goes out as empty text";
  std::vector<std::string> keys;
  for (auto it = p.begin(); it != p.end(); ++it) keys.push_back(it.key());
  // Six keys for six parameters: the unsupported one loses its value but keeps its key.
  EXPECT_EQ(keys.size(), 6u);
  EXPECT_GE(gametest::ErrorCount(), 2) << "the unsupported parameter is logged as an error";
  // The driver drains what was written, in order.
  json answer = Drive(R"({"cmd":"events"})");
  // Reading the file above took nothing away from the driver, which still has both events. Its own
  // query does empty the list, so the second one below finds none.
  ASSERT_EQ(answer["events"].size(), 2u);
  EXPECT_EQ(answer["events"][1]["name"], "TypedProbe");
  EXPECT_EQ(answer["events"][1]["params"]["i32"], 3);
  EXPECT_TRUE(Drive(R"({"cmd":"events"})")["events"].empty());
}

// For each damaged table the test builds a healthy store, spoils one text, and loads it again far
// beyond the day windows. The answer to the probe event then shows which rule was lost with the
// damage.
TEST_F(EventsTest, StoredTablesThatDoNotReadAreLoggedAndNotRewritten) {
  struct Case {
    const char* name;
    const char* key;
    const char* stored;
    const char* probe;  // an event whose answer shows the damage
    bool allowed;
    const char* storedAfter;  // nullptr: unchanged
  };
  // The first three rows allow their event because a lost rule limits nothing. The eCPM row
  // differs: an empty list still fails its rule, and that text alone is replaced in the store.
  const Case cases[] = {
      {"a day table that does not parse has no windows", ReportConditions::kFaceBookTermTime, "{not json",
       "mins_1_d0", true, nullptr},
      {"a count table of the wrong kind limits nothing", ReportConditions::kReportCountConditions, "[1,2]",
       "d0_banner_1_mins5", true, nullptr},
      {"a malformed window is skipped", ReportConditions::kReportRetainedConditions,
       R"({"second_stay":[1],"three_stay":[0,1]})", "second_stay", true, nullptr},
      {"an unreadable eCPM list becomes an empty one", ReportConditions::kRecordAdShowEcpm, "{}",
       "first_day20ad_ecpm2", false, "[]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the text spoiled by one row would still be there for the next, and its error or
    // answer could be credited to the wrong table.
    Clean();
    eng::DateTime::SetOverride(kT0);
    { ReportConditions first; }
    auto& store = eng::SettingsStore::Get();
    // Sent already: a healthy count table would refuse it.
    store.SetString(ReportConditions::kRecordReportEventCount, R"({"d0_banner_1_mins5":1})");
    // The text is spoiled after the first object has written its tables, since that object would
    // otherwise load the damage itself.
    store.SetString(c.key, c.stored);
    // Forty days is past the end of mins_1_d0 and of second_stay, so a yes from either can come
    // only from a window that was not loaded.
    eng::DateTime::SetOverride(kT0 + 40 * kDay);
    // Takes away the lines logged so far, so that setup messages are not mistaken for the damaged
    // table's error.
    eng::Log::TakeLines();
    ReportConditions rules;
    EXPECT_GE(gametest::ErrorCount(), 1);
    EXPECT_EQ(rules.CanReport(c.probe), c.allowed);
    // A null storedAfter means the damaged text must still be there, letter for letter.
    EXPECT_EQ(store.GetString(c.key), c.storedAfter ? c.storedAfter : c.stored);
  }
}

// A count at int's end stays there: wrapped into the negative, a count-limited event would go out again.
TEST_F(EventsTest, CountsBeyondIntsRangeHoldAtItsEnd) {
  // The three counts are INT_MAX, 2 to the 32nd and 2 to the 64th less one. Cut to 32 bits, the
  // second would become 0 and the third -1, and both would pass a limit of one.
  const char* stored[] = {R"({"d0_banner_1_mins5":2147483647})", R"({"d0_banner_1_mins5":4294967296})",
                          R"({"d0_banner_1_mins5":18446744073709551615})"};
  for (const char* s : stored) {
    SCOPED_TRACE(s);
    Clean();
    eng::DateTime::SetOverride(kT0);
    { ReportConditions first; }
    eng::SettingsStore::Get().SetString(ReportConditions::kRecordReportEventCount, s);
    ReportConditions rules;
    // Adding one is the critical step: INT_MAX + 1 does not fit in an int, so the sum has to stop
    // at the end of the range.
    rules.AddReportCount("d0_banner_1_mins5", 1);
    EXPECT_EQ(rules.recordReportEventCount["d0_banner_1_mins5"], INT_MAX);
    EXPECT_FALSE(rules.CanReport("d0_banner_1_mins5"));
    // A fresh object reads the count back from the store, which shows that the saved value still
    // blocks the event after a restart.
    ReportConditions again;
    EXPECT_FALSE(again.CanReport("d0_banner_1_mins5"));
  }
}

}  // namespace
}  // namespace adstest
