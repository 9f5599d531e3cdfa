/*
 * Exercises the engine's logging, path lookup, clock, JSON reading and random draws with
 * GoogleTest, mostly by running small tables of input and expected output through the helpers.
 * Log, Paths and DateTime are called without an object and carry settings from one call to the
 * next, so what one test changes can reach the tests after it. The tests therefore drain or save
 * that state first and restore it at the end, and EnvGuard does the same for environment
 * variables. Tests that need files build them in a fresh temporary folder and remove it
 * afterwards.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/util/DateTime.h"
#include "engine/util/Json.h"
#include "engine/util/Log.h"
#include "engine/util/Paths.h"
#include "engine/util/Random.h"

namespace fs = std::filesystem;
using eng::Log;

namespace {

// Returns a new, empty folder that the caller must delete. The check is EXPECT because ASSERT
// needs a function returning void.
fs::path MakeTempDir() {
  std::string tmpl = (fs::temp_directory_path() / "tm_util_XXXXXX").string();
  // mkdtemp overwrites the six X characters in the string's own buffer, so tmpl holds the real
  // folder name afterwards and can be returned.
  char* made = mkdtemp(tmpl.data());
  EXPECT_NE(made, nullptr);
  return fs::path(tmpl);
}

// Creates the file along with any parent folders it lacks. The stream is a temporary, so the file
// is written and closed before the function returns.
void Touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "x";
}

// Sets or unsets environment variables for one test and puts them back afterwards.
class EnvGuard {
 public:
  // A null value unsets the variable, while an empty string sets it to empty; the path tests need
  // both. The old value has to be remembered before it is overwritten.
  void Set(const char* name, const char* value) {
    Remember(name);
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvGuard() {
    for (auto& [name, old] : saved_)
      if (old)
        setenv(name.c_str(), old->c_str(), 1);
      else
        unsetenv(name.c_str());
    // The C library caches the time zone it reads from TZ, so the restored value has to be loaded
    // again or later local times could still use the test's zone.
    tzset();
  }

 private:
  void Remember(const char* name) {
    // Only the first call for a name saves anything. If a test sets a variable to A and then to B,
    // the second save would record A, and the destructor would restore that instead of the value
    // from before the test.
    if (saved_.count(name)) return;
    const char* v = getenv(name);
    saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
  }
  // Holds nullopt for a variable that did not exist, so that it is unset again and not restored as
  // an empty string.
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace

// ---------- Log ----------

TEST(Log, FormatReplacesNumberedPlaceholders) {
  // Each result is computed while the table is built, so the loop below only compares. The row
  // with "{10}" shows that an index may have two digits: ten arguments numbered 0 to 9 come before
  // "ten".
  struct Case {
    std::string got, want;
  } cases[] = {
      {Log::Format("打开{0} 失败", "UIHome"), "打开UIHome 失败"},
      {Log::Format("{1}-{0}-{1}", 1, 2), "2-1-2"},
      {Log::Format("{0} {1} {2} {3}", -7, 0.1f, true, std::string("s")), "-7 0.1 true s"},
      {Log::Format("{0}", fs::path("/a b/c")), "/a b/c"},  // paths without quotes
      {Log::Format("{0}{2}", "a"), "a{2}"},                // no such argument: kept
      {Log::Format("{} {x} {0", 5), "{} {x} {0"},
      {Log::Format("{{0}}", 5), "{5}"},
      {Log::Format("{10}", 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, "ten"), "ten"},
      {Log::Format("no placeholders"), "no placeholders"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Log, TakeLinesDrainsAndKeepsTheNewest) {
  // Throws away lines that earlier tests left in the shared buffer, which would otherwise be
  // counted below.
  Log::TakeLines();
  Log::Debug("d");
  Log::Info("i");
  Log::Warn("w");
  Log::Errorf("e {0}", 1);
  EXPECT_EQ(Log::Lines().size(), 4u);  // peeking does not drain
  EXPECT_EQ(Log::TakeLines(), (std::vector<std::string>{"DEBUG: d", "INFO: i", "WARNING: w", "ERROR: e 1"}));
  EXPECT_TRUE(Log::TakeLines().empty());

  // The cap outlives this test, so the old one is saved here and put back at the end. With a cap
  // of 3, writing 0 to 4 pushes out 0 and 1.
  std::size_t cap = Log::LineCap();
  Log::SetLineCap(3);
  for (int i = 0; i < 5; ++i) Log::Info(std::to_string(i));
  EXPECT_EQ(Log::TakeLines(), (std::vector<std::string>{"INFO: 2", "INFO: 3", "INFO: 4"}));
  Log::SetLineCap(cap);
}

TEST(Log, StderrLevelFiltersStderrOnly) {
  Log::TakeLines();
  eng::LogLevel old = Log::StderrLevel();
  Log::SetStderrLevel(eng::LogLevel::Error);
  // Everything sent to stderr is held back from here until GetCapturedStderr, which ends the
  // capture and returns the text.
  testing::internal::CaptureStderr();
  Log::Warn("quiet warning");
  Log::Error("loud error");
  std::string err = testing::internal::GetCapturedStderr();
  Log::SetStderrLevel(old);
  EXPECT_EQ(err, "ERROR: loud error\n");
  // Both lines are still in the buffer, since the level limits what reaches stderr and not what is
  // kept.
  EXPECT_EQ(Log::TakeLines().size(), 2u);
}

TEST(Log, FileGetsEveryLineWithTimestamp) {
  fs::path dir = MakeTempDir();
  // Neither of the two parent folders exists yet, so OpenFile has to create them.
  fs::path file = dir / "state" / "tilemerge" / "tilemerge.log";
  ASSERT_TRUE(Log::OpenFile(file));
  Log::Info("first");
  Log::Error("second");
  // Closing comes before reading so that both lines are in the file. The line logged afterwards
  // must not reach it, which is why exactly two are expected.
  Log::CloseFile();
  Log::Info("after close");
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // Stops the test here if lines are missing, because the indexing below would run past the end of
  // the vector.
  ASSERT_EQ(lines.size(), 2u);
  // The prefix takes 10 characters for the date, 8 for the time and a space after each, which
  // makes 20.
  EXPECT_EQ(lines[0].substr(20), "INFO: first");  // "yyyy-mm-dd hh:mm:ss " prefix
  EXPECT_EQ(lines[1].substr(20), "ERROR: second");
  fs::remove_all(dir);
}

TEST(Log, ConcurrentWritersKeepLinesWhole) {
  Log::TakeLines();
  eng::LogLevel old = Log::StderrLevel();
  // Keeps the 2000 info lines off stderr while they still go to the buffer.
  Log::SetStderrLevel(eng::LogLevel::Error);
  std::vector<std::thread> threads;
  threads.reserve(4);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 500; ++i) Log::Infof("worker {0} line {1}", t, i);
    });
  for (auto& th : threads) th.join();
  Log::SetStderrLevel(old);
  auto lines = Log::TakeLines();
  // Four workers write 500 lines each. The line cap in force must be at least 2000, or the oldest
  // lines would be dropped and this count would fail.
  ASSERT_EQ(lines.size(), 2000u);
  std::map<int, int> nextPerWorker;
  for (const std::string& l : lines) {
    int t = -1, i = -1;
    ASSERT_EQ(std::sscanf(l.c_str(), "INFO: worker %d line %d", &t, &i), 2) << l;
    // A worker's first lookup creates its counter at 0, so its lines must read 0, 1, 2 and so on.
    // Lines of different workers may interleave freely.
    EXPECT_EQ(nextPerWorker[t]++, i);  // each worker's lines in its own order
  }
}

// ---------- Paths ----------

TEST(Paths, XdgDirsUseAbsoluteValuesAndIgnoreRelativeOnes) {
  // Each variable goes through four states: absolute, relative, empty and unset. Only the absolute
  // one is used, and the other three give the folder under HOME.
  EnvGuard env;
  env.Set("HOME", "/home/player");
  struct Case {
    const char* var;
    fs::path (*get)();
    const char* fallback;
  } cases[] = {
      {"XDG_DATA_HOME", eng::Paths::DataHome, "/home/player/.local/share/tilemerge"},
      {"XDG_CONFIG_HOME", eng::Paths::ConfigHome, "/home/player/.config/tilemerge"},
      {"XDG_STATE_HOME", eng::Paths::StateHome, "/home/player/.local/state/tilemerge"},
      {"XDG_CACHE_HOME", eng::Paths::CacheHome, "/home/player/.cache/tilemerge"},
  };
  for (const Case& c : cases) {
    // Adds the variable's name to a failure message, since the same checks run for all rows.
    SCOPED_TRACE(c.var);
    env.Set(c.var, "/xdg/place");
    EXPECT_EQ(c.get(), fs::path("/xdg/place/tilemerge"));
    env.Set(c.var, "relative/place");
    EXPECT_EQ(c.get(), fs::path(c.fallback));
    env.Set(c.var, "");
    EXPECT_EQ(c.get(), fs::path(c.fallback));
    env.Set(c.var, nullptr);
    EXPECT_EQ(c.get(), fs::path(c.fallback));
  }
  env.Set("XDG_DATA_HOME", "/xdg/data");
  env.Set("XDG_STATE_HOME", "/xdg/state");
  EXPECT_EQ(eng::Paths::SettingsFile(), fs::path("/xdg/data/tilemerge/settings.sqlite"));
  EXPECT_EQ(eng::Paths::LogFile(), fs::path("/xdg/state/tilemerge/tilemerge.log"));
}

TEST(Paths, ProfileDirHoldsEverything) {
  EnvGuard env;
  // Set so that the checks below prove the profile folder takes precedence over it. It decides the
  // path again once the profile is cleared.
  env.Set("XDG_DATA_HOME", "/xdg/data");
  eng::Paths::SetProfileDir("some/profile");  // relative: pinned to the working folder now
  fs::path p = fs::current_path() / "some/profile";
  EXPECT_EQ(eng::Paths::ProfileDir(), p);
  EXPECT_EQ(eng::Paths::DataHome(), p / "data");
  EXPECT_EQ(eng::Paths::ConfigHome(), p / "config");
  EXPECT_EQ(eng::Paths::StateHome(), p / "state");
  EXPECT_EQ(eng::Paths::CacheHome(), p / "cache");
  // With a profile, the settings file sits directly in the profile folder and not under its data
  // folder. Without one it is inside the data home.
  EXPECT_EQ(eng::Paths::SettingsFile(), p / "settings.sqlite");
  EXPECT_EQ(eng::Paths::LogFile(), p / "state" / "tilemerge.log");
  // The profile folder stays in force until it is cleared, and would redirect the paths of later
  // tests.
  eng::Paths::ClearProfileDir();
  EXPECT_FALSE(eng::Paths::ProfileDir());
  EXPECT_EQ(eng::Paths::SettingsFile(), fs::path("/xdg/data/tilemerge/settings.sqlite"));
}

// Gives each test its own folder tree and a search whose places all point into it. Only the
// executable's folder is created up front; a place counts as found once Mark puts the marker file
// there.
class DataSearchTest : public testing::Test {
 protected:
  void SetUp() override {
    root = MakeTempDir();
    search.cliDataDir = "";
    search.envDataDir = "";
    search.installDataDir = root / "install";
    search.exeDir = root / "prefix" / "bin";
    search.sourceDataDir = root / "source";
    fs::create_directories(search.exeDir);
  }
  // Runs even when an assertion ends the test body early, so the tree is removed in that case too.
  void TearDown() override { fs::remove_all(root); }
  void Mark(const fs::path& dir) { Touch(dir / eng::Paths::kDataMarker); }
  // Turns "not found" into an empty path, so that tests can compare with a plain path. The message
  // is copied out on success as well as on failure.
  fs::path Found(std::string* error = nullptr) {
    std::string e;
    auto r = eng::Paths::FindDataDirIn(search, &e);
    if (error) *error = e;
    return r.value_or(fs::path());
  }
  fs::path root;
  eng::Paths::DataSearch search;
};

TEST_F(DataSearchTest, FirstMarkedPlaceWinsInOrder) {
  fs::path cli = root / "cli", env = root / "env", exeData = search.exeDir / "data",
           share = root / "prefix" / "share" / "tilemerge";
  // All six places start out valid. The test then disables the current winner each time, so each
  // check shows which place comes next.
  for (const fs::path& d : {cli, env, search.installDataDir, exeData, share, search.sourceDataDir}) Mark(d);
  search.cliDataDir = cli.string();
  search.envDataDir = env.string();
  EXPECT_EQ(Found(), cli);
  search.cliDataDir = "";
  EXPECT_EQ(Found(), env);
  search.envDataDir = "";
  EXPECT_EQ(Found(), search.installDataDir);
  fs::remove(search.installDataDir / eng::Paths::kDataMarker);  // a folder without the marker is skipped
  EXPECT_EQ(Found(), exeData);
  fs::remove_all(exeData);
  // Paths are compared by their text, so a result still containing "bin/.." would not match even
  // though it names the same folder.
  EXPECT_EQ(Found(), share);  // <exe>/../share/tilemerge, normalised
  fs::remove_all(share);
  EXPECT_EQ(Found(), search.sourceDataDir);
}

TEST_F(DataSearchTest, ExplicitFolderWithoutMarkerIsAnError) {
  Mark(search.sourceDataDir);  // a valid fallback exists and must not be used
  fs::create_directories(root / "unmarked");
  // The same folder is named first by option and then by variable. The message must contain both
  // the folder and the way it was given, so that the user knows which setting to correct.
  for (bool viaEnv : {false, true}) {
    SCOPED_TRACE(viaEnv ? "TILEMERGE_DATA" : "--data");
    search.cliDataDir = viaEnv ? "" : (root / "unmarked").string();
    search.envDataDir = viaEnv ? (root / "unmarked").string() : "";
    std::string error;
    EXPECT_EQ(Found(&error), fs::path());
    EXPECT_NE(error.find((root / "unmarked").string()), std::string::npos) << error;
    EXPECT_NE(error.find(viaEnv ? "TILEMERGE_DATA" : "--data"), std::string::npos) << error;
  }
}

// No marker exists anywhere and no folder was named, so the search runs through all four built-in
// places. The message has to mention each of them.
TEST_F(DataSearchTest, NothingFoundListsEveryPlaceTried) {
  std::string error;
  EXPECT_EQ(Found(&error), fs::path());
  for (const fs::path& p : {search.installDataDir, search.exeDir / "data",
                            root / "prefix" / "share" / "tilemerge", search.sourceDataDir})
    EXPECT_NE(error.find(p.string()), std::string::npos) << p << " missing in: " << error;
}

TEST_F(DataSearchTest, PublicSearchReadsTheEnvironment) {
  EnvGuard env;
  fs::path data = root / "envdata";
  Mark(data);
  env.Set("TILEMERGE_DATA", data.c_str());
  std::string error;
  EXPECT_EQ(eng::Paths::FindDataDir("", {}, &error), data) << error;
  // A variable naming a folder that does not exist makes the search fail.
  env.Set("TILEMERGE_DATA", (root / "nowhere").c_str());
  EXPECT_FALSE(eng::Paths::FindDataDir("", {}, &error));
}

TEST(Paths, ExecutableDirHoldsTheTestBinary) {
  fs::path dir = eng::Paths::ExecutableDir();
  ASSERT_FALSE(dir.empty());
  // Depends on the test program being called engine_tests; renaming the build target means
  // changing this too.
  EXPECT_TRUE(fs::exists(dir / "engine_tests"));
}

// ---------- DateTime ----------

class DateTimeTest : public testing::Test {
 protected:
  // A fixed zone makes the expected local fields independent of the machine. The guard is a
  // member, so TZ is restored when the fixture is destroyed, after TearDown.
  void SetUp() override { env.Set("TZ", "UTC0"); }
  void TearDown() override { eng::DateTime::ClearOverride(); }
  EnvGuard env;
};

TEST_F(DateTimeTest, OverrideGivesLocalFields) {
  eng::DateTime::SetOverride(1709251199);  // 2024-02-29 23:59:59 UTC, a Thursday
  eng::LocalDateTime t = eng::DateTime::NowLocal();
  EXPECT_EQ(eng::DateTime::NowUtcSeconds(), 1709251199);
  // Month and day of year count from 1: 31 days of January plus 29 of February give 60. Thursday
  // is weekday 4.
  EXPECT_EQ((std::vector<int>{t.year, t.month, t.day, t.hour, t.minute, t.second, t.dayOfYear, t.weekday}),
            (std::vector<int>{2024, 2, 29, 23, 59, 59, 60, 4}));
  EXPECT_EQ(eng::DateTime::TodayString(), "2024-02-29");

  env.Set("TZ", "JST-9");  // POSIX rule: nine hours east, no zone files needed
  // Nine hours after 23:59:59 is 08:59:59 on the next day, so date, hour, day of year and weekday
  // all change while the UTC second stays the same. The new zone must take effect on this very
  // call.
  t = eng::DateTime::NowLocal();
  EXPECT_EQ(eng::DateTime::TodayString(), "2024-03-01");
  EXPECT_EQ(t.hour, 8);
  EXPECT_EQ(t.dayOfYear, 61);
  EXPECT_EQ(t.weekday, 5);
}

TEST_F(DateTimeTest, AdvanceMovesTheOverrideWithoutDrift) {
  eng::DateTime::SetOverride(1709251199);
  eng::DateTime::Advance(0.5);
  // Half a second is kept as a fraction and does not show in whole seconds. The second half
  // completes it and moves the clock on by one.
  EXPECT_EQ(eng::DateTime::NowUtcSeconds(), 1709251199);
  eng::DateTime::Advance(0.5);
  EXPECT_EQ(eng::DateTime::NowUtcSeconds(), 1709251200);
  EXPECT_EQ(eng::DateTime::TodayString(), "2024-03-01");

  // Steps that are not exact in binary still add up to whole seconds.
  for (int i = 0; i < 60; ++i) eng::DateTime::Advance(1.0 / 60.0);
  EXPECT_EQ(eng::DateTime::NowUtcSeconds(), 1709251201);
  // 36000 steps of 0.1 make 3600 seconds. Since 0.1 has no exact binary form, simply cutting off a
  // running sum could come out a second short.
  for (int i = 0; i < 36000; ++i) eng::DateTime::Advance(0.1);
  EXPECT_EQ(eng::DateTime::NowUtcSeconds(), 1709251201 + 3600);
  // No leap day lies between March 2024 and March 2025, so 365 days land on the same date.
  eng::DateTime::Advance(86400.0 * 365);
  EXPECT_EQ(eng::DateTime::TodayString(), "2025-03-01");

  eng::DateTime::SetOverride(100);  // a new override starts without an old fraction
  eng::DateTime::Advance(0.75);
  // If the 0.75 from before survived this call, the next step would make 1.5 and the clock would
  // show 101.
  eng::DateTime::SetOverride(100);
  eng::DateTime::Advance(0.75);
  EXPECT_EQ(eng::DateTime::NowUtcSeconds(), 100);
}

TEST_F(DateTimeTest, WithoutOverrideAdvanceDoesNothing) {
  eng::DateTime::ClearOverride();
  std::int64_t before = eng::DateTime::NowUtcSeconds();
  eng::DateTime::Advance(1e6);
  std::int64_t after = eng::DateTime::NowUtcSeconds();
  EXPECT_GE(after, before);
  // Allows for a slow machine, yet stays far below the million seconds that Advance was asked to
  // add.
  EXPECT_LT(after - before, 1000);
  EXPECT_GT(before, 1700000000);  // the system clock, not the epoch
}

// ---------- Json ----------

namespace jsontest {
struct Item {
  int Value = 0;
  std::string Name;
};
TM_JSON_RECORD(Item, Value, Name)

struct Record {
  bool soundEffectsOn = true;
  int zeta = 5;
  float alpha = 0.5f;
  std::string title = "default";
  std::vector<Item> items;
  std::map<std::string, int> counts;
};
// The order of the names here is the order in which the keys are written. The line stands inside
// the namespace because nlohmann looks for conversion functions beside the type.
TM_JSON_RECORD(Record, soundEffectsOn, zeta, alpha, title, items, counts)
}  // namespace jsontest

TEST(Json, FindCIMatchesAnyCaseAndPrefersExact) {
  // This json type keeps its keys sorted, so "Type" comes before "type". A search that took the
  // first match in any case would return 2 for "type" instead of 1.
  auto j = nlohmann::json::parse(R"({"type": 1, "Type": 2, "Level": 3, "键": 4})");
  struct Case {
    const char* key;
    int want;  // -1: not found
  } cases[] = {{"type", 1}, {"Type", 2}, {"level", 3}, {"LEVEL", 3}, {"键", 4}, {"lev", -1}, {"", -1}};
  for (const Case& c : cases) {
    const nlohmann::json* v = eng::FindCI(j, c.key);
    if (c.want < 0)
      EXPECT_EQ(v, nullptr) << c.key;
    else
      EXPECT_TRUE(v && *v == c.want) << c.key;
  }
  // Anything that is not an object has no keys, so the result is null and not an exception.
  EXPECT_EQ(eng::FindCI(nlohmann::json::array({1}), "0"), nullptr);
  EXPECT_EQ(eng::FindCI(nlohmann::json(), "x"), nullptr);
  auto o = nlohmann::ordered_json::parse(R"({"Name": "x"})");
  EXPECT_EQ(eng::GetCI<std::string>(o, "name"), "x");
}

TEST(Json, GetCIFallsBackOnMissingOrWrongKind) {
  auto j = nlohmann::json::parse(R"({"N": 3, "S": "text", "Nul": null, "F": 2.5, "B": true})");
  EXPECT_EQ(eng::GetCI<int>(j, "n", -1), 3);
  EXPECT_EQ(eng::GetCI<int>(j, "s", -1), -1);
  EXPECT_EQ(eng::GetCI<int>(j, "nul", -1), -1);
  EXPECT_EQ(eng::GetCI<int>(j, "missing", -1), -1);
  // A number is not turned into text: asking for a string gives the fallback.
  EXPECT_EQ(eng::GetCI<std::string>(j, "n", "d"), "d");
  EXPECT_EQ(eng::GetCI<std::string>(j, "S", "d"), "text");
  EXPECT_FLOAT_EQ(eng::GetCI<float>(j, "f", 0), 2.5f);
  EXPECT_EQ(eng::GetCI<bool>(j, "b", false), true);
  EXPECT_EQ(eng::GetCI<bool>(j, "s", false), false);
}

TEST(Json, RecordReadsKeysInAnyCaseAndKeepsDefaults) {
  auto j = nlohmann::json::parse(R"({
    "SOUNDEFFECTSON": false, "Zeta": "not a number", "ALPHA": 1.25, "unknown": 9,
    "Items": [{"value": 7, "NAME": "seven"}, {"Value": 8}, 5],
    "counts": {"A": 1, "a": 2}})");
  auto r = j.get<jsontest::Record>();
  EXPECT_FALSE(r.soundEffectsOn);
  EXPECT_EQ(r.zeta, 5);           // wrong kind: default kept
  EXPECT_EQ(r.title, "default");  // missing: default kept
  EXPECT_FLOAT_EQ(r.alpha, 1.25f);
  // The bare 5 still takes up a place in the list as a default record. Lists of plain numbers
  // behave differently and drop what does not fit.
  ASSERT_EQ(r.items.size(), 3u);
  EXPECT_EQ(r.items[0].Value, 7);
  EXPECT_EQ(r.items[0].Name, "seven");
  EXPECT_EQ(r.items[1].Value, 8);
  EXPECT_EQ(r.items[1].Name, "");
  EXPECT_EQ(r.items[2].Value, 0);                                         // not an object: an empty record
  EXPECT_EQ(r.counts, (std::map<std::string, int>{{"A", 1}, {"a", 2}}));  // map keys are data, kept apart

  // Goes through text to read the record from the ordered json type as well.
  jsontest::Record same = nlohmann::ordered_json::parse(j.dump()).get<jsontest::Record>();
  EXPECT_EQ(same.items.size(), 3u);
  EXPECT_FALSE(same.soundEffectsOn);
}

TEST(Json, RecordWritesKeysInDeclaredOrder) {
  jsontest::Record r;
  r.items = {{2, "b"}};
  // A std::map sorts its keys, so "a" is written before "z" whatever the order here.
  r.counts = {{"z", 1}, {"a", 2}};
  EXPECT_EQ(eng::DumpOrdered(r), R"({"soundEffectsOn":true,"zeta":5,"alpha":0.5,"title":"default",)"
                                 R"("items":[{"Value":2,"Name":"b"}],"counts":{"a":2,"z":1}})");
  // Round trip through text.
  auto back = eng::ParseOrNull(eng::DumpOrdered(r)).get<jsontest::Record>();
  EXPECT_EQ(back.items[0].Name, "b");
  EXPECT_EQ(back.counts, r.counts);

  // Starts as null and becomes an object with the first write; keys then stay in the order of the
  // calls.
  nlohmann::ordered_json j;
  eng::JsonWrite(j, "Zed", 1);
  eng::JsonWrite(j, "Alpha", "x");
  EXPECT_EQ(j.dump(), R"({"Zed":1,"Alpha":"x"})");
}

TEST(Json, ParseOrNullNeverThrows) {
  // A byte order mark in front is accepted, and text after the value is an error. The "null" row
  // shows why the flag exists: its result is null too, just like a failure.
  struct Case {
    std::string text;
    bool ok;
  } cases[] = {{"{\"a\":1}", true}, {"null", true}, {"  [1, 2] ", true}, {"\xEF\xBB\xBF{}", true},
               {"", false},         {"{", false},   {"{\"a\":}", false}, {"[1] trailing", false},
               {"\xFF\xFE", false}};
  for (const Case& c : cases) {
    // Starts as the opposite of the expected answer, so the check fails if the call leaves the
    // flag untouched.
    bool ok = !c.ok;
    std::string error;
    nlohmann::json j;
    EXPECT_NO_THROW(j = eng::ParseOrNull(c.text, &ok, &error));
    EXPECT_EQ(ok, c.ok) << c.text;
    if (!c.ok) {
      EXPECT_TRUE(j.is_null());
      EXPECT_FALSE(error.empty());
    }
  }
  bool ok = true;
  EXPECT_TRUE(eng::ParseOrderedOrNull("{oops", &ok).is_null());
  EXPECT_FALSE(ok);
  EXPECT_EQ(eng::ParseOrderedOrNull(R"({"b":1,"a":2})").dump(), R"({"b":1,"a":2})");
}

// Out-of-range numbers are undefined to convert: every one must leave the field as it was.
TEST(Json, NumbersThatDoNotFitTheFieldKeepTheDefault) {
  // Fractions are cut towards zero before the range is judged. So 2147483647.5 fits as 2147483647
  // and -2147483648.9 as -2147483648, while 2147483648.0 is one too many. The asInt value is
  // ignored where intFits is false.
  struct Case {
    const char* value;
    bool intFits;
    int asInt;
    bool floatFits;
  } cases[] = {
      {"3", true, 3, true},
      {"-2147483648", true, INT32_MIN, true},
      {"2147483647", true, INT32_MAX, true},
      {"2147483648", false, 0, true},
      {"-2147483649", false, 0, true},
      {"18446744073709551615", false, 0, true},
      {"2.9", true, 2, true},
      {"-2.9", true, -2, true},
      {"2147483647.5", true, INT32_MAX, true},
      {"2147483648.0", false, 0, true},
      {"-2147483648.9", true, INT32_MIN, true},
      {"-2147483649.0", false, 0, true},
      {"1e300", false, 0, false},
      {"-1e300", false, 0, false},
      {"3.5e38", false, 0, false},
  };
  for (const Case& c : cases) {
    auto j = nlohmann::json::parse(std::string(R"({"v": )") + c.value + "}");
    // The field starts at -7, a value no row contains, so a refused number that was written anyway
    // would show.
    int i = -7;
    EXPECT_EQ(eng::JsonReadCI(j, "v", i), c.intFits) << c.value;
    EXPECT_EQ(i, c.intFits ? c.asInt : -7) << c.value;
    float f = -7.f;
    EXPECT_EQ(eng::JsonReadCI(j, "v", f), c.floatFits) << c.value;
    if (!c.floatFits) {
      EXPECT_EQ(f, -7.f) << c.value;
    }
    std::int64_t wide = -7;
    double d = 0;
    EXPECT_TRUE(eng::JsonReadCI(j, "v", d)) << c.value;
    // The 64-bit limit is about 9.22e18, and no row lies between that and 9.2e18, so the rough
    // bound is enough. The value 18446744073709551615 is about 1.8e19 and must be refused, not
    // wrapped to -1.
    EXPECT_EQ(eng::JsonReadCI(j, "v", wide), std::abs(d) < 9.2e18) << c.value;
  }
  // A list keeps what fits.
  auto j = nlohmann::json::parse(R"({"v": [1, 1e20, "x", 2.5, -3]})");
  std::vector<int> v;
  // Returns true although 1e20 and "x" are dropped; 2.5 is cut to 2. A missing key returns false
  // and leaves the list alone.
  EXPECT_TRUE(eng::JsonReadCI(j, "v", v));
  EXPECT_EQ(v, (std::vector<int>{1, 2, -3}));
  std::vector<std::string> names{"kept"};
  EXPECT_FALSE(eng::JsonReadCI(j, "missing", names));
  EXPECT_EQ(names, (std::vector<std::string>{"kept"}));
}

// The run's random draws are our own code, so the browser deals what the desktop deals from a seed.
// They must also stay what the desktop has always drawn (libstdc++'s distributions), or every seeded
// test and every stored replay would change: held to <random> draw for draw, including the ranges
// whose rejection step and rounding to 1 are rare.
TEST(RandomDraws, AreTheDesktopLibrarysDrawForDraw) {
#if defined(__GLIBCXX__)
  struct IntRange {
    int min, max;
  };
  // The upper bound is exclusive, so {0, 1} can only give 0. The last two ranges are empty and
  // reversed, and both must give the lower bound.
  const IntRange ints[] = {{0, 1},
                           {0, 2},
                           {0, 3},
                           {-5, 5},
                           {0, 7},
                           {0, 1000},
                           {-1000000, 7},
                           {0, 1 << 30},
                           {INT32_MIN, INT32_MAX},
                           {INT32_MIN, INT32_MIN + 3},
                           {INT32_MAX - 1, INT32_MAX},
                           {3, 3},
                           {5, 2}};
  const float floats[][2] = {{0.f, 1.f}, {-2.5f, 7.25f}, {100.f, 100.5f}, {-1e6f, 1e6f}, {1.f, 1.f}};
  for (std::uint64_t seed : {0ull, 1ull, 5ull, 0x5EEDull, 0xFFFFFFFFFFFFFFFFull}) {
    eng::Random ours;
    std::mt19937_64 theirs;
    ours.Seed(seed);
    theirs.seed(seed);
    // Both generators start from one seed and must use up the same number of raw values at each
    // step; otherwise every later draw would drift apart. The tables have 13 and 5 entries, which
    // share no factor, so all 65 pairings come up.
    for (int i = 0; i < 20000; ++i) {
      const IntRange r = ints[i % std::size(ints)];
      // The library's upper bound is inclusive, hence the minus 1. An empty range takes nothing
      // from the library's generator, so ours must not consume a value there either.
      const int want = r.max <= r.min ? r.min : std::uniform_int_distribution<int>(r.min, r.max - 1)(theirs);
      ASSERT_EQ(ours.Range(r.min, r.max), want) << "seed " << seed << " draw " << i;
      const auto* f = floats[i % std::size(floats)];
      const float wantF = f[1] <= f[0] ? f[0] : std::uniform_real_distribution<float>(f[0], f[1])(theirs);
      ASSERT_EQ(ours.Range(f[0], f[1]), wantF) << "seed " << seed << " draw " << i;
      ASSERT_EQ(ours.Value(), std::uniform_real_distribution<double>(0, 1)(theirs)) << "draw " << i;
    }
  }
#else
  GTEST_SKIP() << "held to libstdc++, the desktop's library";
#endif
}
