// Replays: the options that bring them, the file and its refusals, the recorder's log frame by frame,
// the player delivering it, and whole sessions of the built game recorded and played back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Button.h"
#include "engine/core/Input.h"
#include "engine/core/ScrollView.h"
#include "engine/core/Template.h"
#include "engine/device/Device.h"
#include "engine/driver/Driver.h"
#include "engine/loop/Engine.h"
#include "engine/loop/Options.h"
#include "engine/loop/Replay.h"
#include "engine/res/Resources.h"
#include "engine/util/DateTime.h"
#include "engine/util/Paths.h"

using namespace eng;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Tests replays in three settings. The first tests build a ReplayFile by hand, or spoil its JSON,
// and look at what option parsing and file parsing make of it. The ReplayScene tests run the
// recorder and the player inside this process, on the shared engine, input, clock and settings
// store, which the fixture puts back afterwards. The GameSession tests pipe driver commands into
// the built game, record to a file and play it in a second process. A recording goes from Begin
// through steps and inputs to Session, then through JSON and Parse into a ReplayPlayer, whose end
// state is compared with the recorded one.
fs::path TempPath(const std::string& name) {
  // The process id keeps test runs going on at the same time out of each other's files. Within one
  // process the same name gives the same path, which the tests rely on when they ask for it again.
  return fs::temp_directory_path() / ("tm-replay-" + std::to_string(getpid()) + "-" + name);
}

// Makes the folders on the way and replaces an older file. The stream is a temporary, so the file
// is written out and closed by the time this returns.
void WriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A replay of every kind of event, two frames long.
ReplayFile Sample() {
  ReplayFile f;
  f.seed = 42;
  f.lang = "de";
  f.online = true;
  f.noAds = true;
  f.startTime = 1'700'000'000;
  f.utcOffset = 3600;
  f.store = {{"a", "int", "3"}, {"b", "float", "0.25"}, {"c", "string", "x\"y"}};
  f.files = {{"remote-config.json", std::string("{}")}, {"attribution.json", std::nullopt}};
  // Each run is a frame length and how many frames have it, so these are two runs of one frame.
  // Their counts have to add up to endFrame, 2, or Parse refuses the file.
  f.frames = {{Engine::kFixedDt, 1}, {0.5f, 1}};
  auto ev = [](long frame, ReplayEvent::Kind k) {
    ReplayEvent e;
    e.frame = frame;
    e.kind = k;
    return e;
  };
  ReplayEvent down = ev(0, ReplayEvent::Kind::PointerDown), up = ev(0, ReplayEvent::Kind::PointerUp);
  down.point = up.point = {10.5f, -20.25f};
  ReplayEvent key = ev(1, ReplayEvent::Kind::Key);
  key.key = static_cast<int>(Key::Back);
  key.flag = true;
  ReplayEvent text = ev(1, ReplayEvent::Kind::Text);
  text.text = "héllo";
  ReplayEvent pause = ev(2, ReplayEvent::Kind::Pause);
  pause.flag = true;
  ReplayEvent time = ev(2, ReplayEvent::Kind::Time);
  time.time = 1'700'000'100;
  ReplayEvent net = ev(2, ReplayEvent::Kind::Network);
  ReplayEvent move = ev(2, ReplayEvent::Kind::PointerMove), wheel = ev(2, ReplayEvent::Kind::Wheel);
  move.point = {1.5f, 2.5f};
  wheel.point = {-3, 4};
  wheel.notches = {0, -2};
  ReplayEvent command = ev(2, ReplayEvent::Kind::Command);
  command.command = {{"cmd", "set_pref"}, {"key", "a"}, {"value", 4}};
  // The last key there is: a recording with keyboard play in it replays.
  ReplayEvent backTab = ev(2, ReplayEvent::Kind::Key);
  backTab.key = static_cast<int>(Key::BackTab);
  // The order matters twice. Frames must not go backwards, and the refusal cases below reach
  // events by index: 0 is the pointer going down at frame 0 and 2 is the key at frame 1. Events
  // that those cases append use frame 2, so they stay in order.
  f.events = {down, up, key, text, pause, time, net, move, wheel, command, backTab};
  f.endFrame = 2;
  f.endStore = {{"a", "int", "4"}};
  f.endStates = {{"tiles", {{"ok", true}, {"row", {1, 2}}}}};
  return f;
}

TEST(ReplayOptions, WindowTakesAnOptionalSizeAndTheRecordingFlagsTheirFiles) {
  struct Case {
    std::vector<std::string> args;
    bool ok, windowed;
    int w, h;
  };
  // The size after --window is optional, so a following --drive must be read as the next option
  // and not as a bad size. The x may be a capital. 50x50 is well formed and still refused.
  const Case cases[] = {{{"--window"}, true, true, 540, 960},
                        {{"--window", "720x1280"}, true, true, 720, 1280},
                        {{"--window=720X1280"}, true, true, 720, 1280},
                        {{"--window", "--drive"}, true, true, 540, 960},
                        {{"--window", "50x50"}, false, false, 0, 0},
                        {{"--window=wide"}, false, false, 0, 0},
                        {{"--record"}, false, false, 0, 0},
                        {{"--replay"}, false, false, 0, 0},
                        {{}, true, false, 540, 960}};
  for (const Case& c : cases) {
    std::string joined;
    for (auto& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    std::string error;
    auto o = ParseOptions(c.args, &error);
    ASSERT_EQ(o.has_value(), c.ok) << error;
    // Refused cases end here, so the window values written in their rows are not compared with
    // anything.
    if (!o) continue;
    EXPECT_EQ(o->windowed, c.windowed);
    EXPECT_EQ(o->windowW, c.w);
    EXPECT_EQ(o->windowH, c.h);
  }
  std::string error;
  auto o = ParseOptions({"--record", "/tmp/x.json", "--seed", "3"}, &error);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->record, "/tmp/x.json");
  EXPECT_FALSE(o->headless) << "recording is for the window";
}

TEST(ReplayOptions, AReplayBringsTheOptionsItWasRecordedWithAndPlaysHeadlessUnlessAWindowIsAsked) {
  const fs::path file = TempPath("options.json");
  std::string error;
  ASSERT_TRUE(Sample().Write(file, &error)) << error;
  // Parsing the options already reads the replay, so the file has to be written before this. The 9
  // and fr given here must lose to the 42 and de in the file.
  auto o = ParseOptions({"--replay", file.string(), "--seed", "9", "--lang", "fr"}, &error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->replay, file.string());
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->seed, 42u) << "the recording's seed wins: another would deal another game";
  EXPECT_EQ(o->lang, "de");
  EXPECT_EQ(o->online, true);
  EXPECT_TRUE(o->noAds);
  EXPECT_FALSE(o->clearData);
  o = ParseOptions({"--replay", file.string(), "--window"}, &error);
  ASSERT_TRUE(o);
  EXPECT_FALSE(o->headless);
  // An unreadable file changes nothing here; the start refuses it with the reason.
  o = ParseOptions({"--replay", TempPath("none.json").string(), "--seed", "9"}, &error);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->seed, 9u);
  fs::remove(file);
}

TEST(ReplayFileTest, EveryFieldSurvivesTheRoundTrip) {
  const ReplayFile f = Sample();
  std::string error;
  auto back = ReplayFile::Parse(f.ToJson().dump(), &error);
  ASSERT_TRUE(back) << error;
  // Written again, the file reads the same: no field was lost or changed on the way.
  EXPECT_EQ(back->ToJson(), f.ToJson());
  // The JSON comparison above would still pass if ToJson left a field out, since both sides would
  // lack it. Comparing the events and files as values catches that.
  EXPECT_EQ(back->events, f.events);
  EXPECT_EQ(back->files, f.files);

  // The first format had no drags, wheel or commands; its files still play.
  json first = f.ToJson();
  first["version"] = 1;
  first["events"].erase(first["events"].end() - 3, first["events"].end());
  auto old = ReplayFile::Parse(first.dump(), &error);
  ASSERT_TRUE(old) << error;
  EXPECT_EQ(old->events.size(), f.events.size() - 3);
}

TEST(ReplayFileTest, OneFromAnotherBuildOrDamagedIsRefusedWithAPlainReason) {
  struct Case {
    const char* name;
    std::function<void(json&)> change;
    std::string reason;
  };
  const std::string format = " (replay format " + std::to_string(ReplayFile::kVersion) + ")";
  const std::string thisBuild = std::string("this is tilemerge ") + TM_VERSION + format;
  // The event is moved into the returned function, so each case owns its own copy and can add it
  // later, when the loop runs.
  auto addEvent = [](json e) { return [e = std::move(e)](json& j) { j["events"].push_back(e); }; };
  // Each change spoils one thing in a sample that otherwise loads, so the reason given can be tied
  // to it. An end frame of 5 disagrees with two frames of one each, and moving the first event to
  // frame 2 puts it ahead of the pointer going up at frame 0.
  const Case cases[] = {
      {"an older build", [](json& j) { j["build"] = "0.0.1"; }, "recorded by tilemerge 0.0.1" + format},
      {"an older format", [](json& j) { j["version"] = 0; }, "(replay format 0)"},
      {"a newer format", [](json& j) { j["version"] = ReplayFile::kVersion + 1; },
       "(replay format " + std::to_string(ReplayFile::kVersion + 1) + ")"},
      {"another game", [](json& j) { j["format"] = "chess"; }, "not a replay of this game"},
      {"no frames", [](json& j) { j.erase("frames"); }, "damaged: no \"frames\" list"},
      {"frames short of the end", [](json& j) { j["end"]["frame"] = 5; }, "do not add up"},
      {"events out of order", [](json& j) { j["events"][0][0] = 2; }, "out of order"},
      {"an event of no kind", [](json& j) { j["events"][0][1] = "wave"; }, "unknown kind wave"},
      {"a key this build lacks", [](json& j) { j["events"][2][2] = 99; }, "a key this build does not have"},
      {"a frame of no length", [](json& j) { j["frames"][0][0] = -1; }, "out of range"},
      {"a store entry of no type", [](json& j) { j["store"][0][1] = "blob"; }, "unknown type blob"},
      {"a wheel without its notches", addEvent({2, "wheel", 1, 2}), "without its notches"},
      {"a command that changes nothing of play",
       addEvent({2, "command", {{"cmd", "screenshot"}, {"file", "/tmp/x.png"}}}),
       "a command a replay does not run"},
      {"a command that is no object", addEvent({2, "command", "quit"}), "a command a replay does not run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json j = Sample().ToJson();
    c.change(j);
    std::string error;
    EXPECT_FALSE(ReplayFile::Parse(j.dump(), &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // The two format cases and the older build must also say which build is refusing. The leading
    // space in the search matches the case names that end in the word format.
    if (std::string(c.name).find(" format") != std::string::npos || std::string(c.name) == "an older build") {
      EXPECT_NE(error.find(thisBuild + ", which cannot play it"), std::string::npos) << error;
    }
  }
  std::string error;
  // Text cut off in the middle must come back as a refusal with a reason, not as an exception from
  // the JSON library.
  EXPECT_FALSE(ReplayFile::Parse("[1, 2", &error));
  EXPECT_NE(error.find("not a replay"), std::string::npos);
  EXPECT_FALSE(ReplayFile::Load(TempPath("missing.json"), &error));
  EXPECT_EQ(error, "it cannot be read");
}

// Every number a replay holds is checked before it is used: none wraps, overflows a sum or converts
// out of range, and no run of frames plays for longer than a replay may.
TEST(ReplayFileTest, ANumberOutOfRangeIsRefusedBeforeUse) {
  struct Case {
    const char* field;
    std::function<void(json&)> change;
    const char* reason;
  };
  auto set = [](const char* key, json v) { return [key, v = std::move(v)](json& j) { j[key] = v; }; };
  auto event = [](json e) { return [e = std::move(e)](json& j) { j["events"].push_back(e); }; };
  // frames of 2^62 and their sum, ending where they add up, so only the bound refuses them
  auto frames = [](json runs, json end) {
    // Empties the events, so none of them can be refused for lying past the new end, and sets the
    // end the case gives. What remains to refuse is the runs themselves.
    return [runs = std::move(runs), end = std::move(end)](json& j) {
      j["frames"] = runs;
      j["events"] = json::array();
      j["end"]["frame"] = end;
    };
  };
  const std::uint64_t big = 1ull << 62;
  // Many of these values would turn into harmless ones if converted first: 4294967296 cut to 32
  // bits is 0, a key number that might pass, and 18446744073709551615 read as signed is -1. For
  // the length of a replay there are two bounds: 400,000 frames of no length take no game time and
  // must fail on their number, while 400 frames of 10 s come to 4,000 s and must fail on time.
  const Case cases[] = {
      {"startTime", set("startTime", 1e300), "\"startTime\" is no whole number from"},
      {"startTime", set("startTime", 9223372036854775807LL), "\"startTime\" is no whole number from"},
      {"startTime", set("startTime", 18446744073709551615ULL), "\"startTime\" is no whole number from"},
      {"startTime", set("startTime", 1.5), "\"startTime\" is no whole number from"},
      {"utcOffset", set("utcOffset", -9223372036854775807LL - 1), "\"utcOffset\" is no whole number from"},
      {"utcOffset", set("utcOffset", 86400), "\"utcOffset\" is no whole number from"},
      {"utcOffset", set("utcOffset", "+1"), "\"utcOffset\" is no whole number from"},
      {"seed", set("seed", -1), "\"seed\" is not a whole number"},
      {"seed", set("seed", 1e300), "\"seed\" is not a whole number"},
      {"version", set("version", 1e300), "\"version\" is no whole number from"},
      {"a time event", event({2, "time", 9223372036854775807LL}), "a time event out of range"},
      {"a time event", event({2, "time", -9223372036854775807LL - 1}), "a time event out of range"},
      {"a time event", event({2, "time", 253402300800LL}), "a time event out of range"},
      {"an event's frame", event({18446744073709551615ULL, "up", 1, 2}), "an event at a frame out of range"},
      {"an event's frame", event({-1, "up", 1, 2}), "an event at a frame out of range"},
      {"a point", event({2, "down", 1e300, 2}), "a point out of range"},
      {"a point", event({2, "move", 1, -1e300}), "a point out of range"},
      {"notches", event({2, "wheel", 1, 2, 1e39, 0}), "notches out of range"},
      {"a key", event({2, "key", 4294967296LL, true}), "a key this build does not have"},
      {"a key", event({2, "key", -1, true}), "a key this build does not have"},
      {"a frame length", frames({{1e300, 1}}, 1), "a frame length out of range"},
      {"a frame count", frames({{0, big}}, big), "a frame length out of range"},
      {"a frame count", frames({{0, 0}}, 0), "a frame length out of range"},
      {"frames past the bound", frames({{0, 200'000}, {0, 200'000}}, 400'000), "longer than a replay can"},
      {"game time past the bound", frames({{10, 400}}, 400), "longer than a replay can"},
      {"the end frame", [](json& j) { j["end"]["frame"] = 18446744073709551615ULL; },
       "\"frame\" is no whole number from"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    json j = Sample().ToJson();
    c.change(j);
    // Names the spoilt file in a failure, since several cases share the same field name; the cut
    // keeps the message short.
    SCOPED_TRACE(j.dump().substr(0, 400));
    std::string error;
    EXPECT_FALSE(ReplayFile::Parse(j.dump(), &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  // The bounds themselves load: an hour of 1/60 s frames, and the widest offsets and dates.
  json j = Sample().ToJson();
  // One run holds all the frames, and the end frame below is set to the same number, as the two
  // must agree. Together with the refusals above this pins the bounds from both sides: the largest
  // value itself has to load.
  j["frames"] = {{Engine::kFixedDt, ReplayFile::kMaxFrames}};
  j["events"] = json::array();
  j["end"]["frame"] = ReplayFile::kMaxFrames;
  j["utcOffset"] = -ReplayFile::kMaxUtcOffset;
  j["startTime"] = ReplayFile::kLatestTime;
  j["seed"] = 18446744073709551615ULL;
  std::string error;
  EXPECT_TRUE(ReplayFile::Parse(j.dump(), &error)) << error;
}

// A button on a screen and a record of which frame each click came in.
struct ReplayScene : ::testing::Test {
  Node* screen = nullptr;
  // Holds the engine's frame count at each click. That count goes on from earlier tests, so tests
  // compare it with the count they read at their own start.
  std::vector<long> clicks;
  std::vector<float> steps;
  LifeToken life;
  // The TZ variable as the test found it. Empty means it was not set, which TearDown must restore
  // by removing it, not by setting it to an empty string.
  std::optional<std::string> zone;
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) zone = tz;
    auto t = Templates::FromJson("rpl", json::parse(R"({
      "name": "Screen", "stretch": true,
      "children": [{"name": "btn_A", "pos": [0, 0], "size": [200, 100], "image": {}, "button": true}]})"));
    screen = Templates::Instantiate(*t, Engine::Get().root());
    screen->find("btn_A")->get<Button>()->onClick.Add(
        [this] { clicks.push_back(Engine::Get().frameCount()); }, life);
    Engine::Get().onFrame.Add([this](float dt) { steps.push_back(dt); }, life);
  }
  // Runs even when a test stops at a failed ASSERT, so whatever a recorder or player may have
  // changed for the whole process is undone here and not in the tests. Left in place, a closed
  // input gate or a fixed clock would reach the next test.
  void TearDown() override {
    ReplayRecorder::Get().Reset();
    Input::Get().gate = nullptr;
    DateTime::ClearOverride();
    Network::SetOverride(std::nullopt);
    // A player fixes the zone to the recording's.
    if (zone)
      setenv("TZ", zone->c_str(), 1);
    else
      unsetenv("TZ");
    // Changing the variable is not enough: the C library takes up the new zone when tzset reads
    // it.
    tzset();
    SettingsStore::Get().DeleteAll();
    Engine::Get().ClearScene();
  }
};

// The recorder stops where a replay must end, so what it writes always loads: by frames, and by game
// time when the frames are long.
TEST_F(ReplayScene, TheRecorderStopsAtTheBoundsAReplayIsCheckedAgainst) {
  struct Case {
    float dt;
    long steps;
    long frames;  // in the log
  } cases[] = {
      {Engine::kFixedDt, ReplayFile::kMaxFrames + 5, ReplayFile::kMaxFrames},
      {1.f, 3700, 3601},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dt);
    auto& rec = ReplayRecorder::Get();
    rec.Begin(Options{}, 1, false);
    // Goes on stepping past the bound, so the recorder has to stop by itself. With 1 s frames the
    // log starts as 1,850 frames of 1 s, then one of 0.5 s, then 1 s again, which makes three
    // runs.
    for (long i = 0; i < c.steps; ++i) {
      if (i == c.steps / 2) Engine::Get().Step(0.5f);  // a second run, so the sum crosses runs
      Engine::Get().Step(c.dt);
    }
    const ReplayFile f = rec.Session();
    EXPECT_TRUE(f.truncated);
    EXPECT_FALSE(rec.recording());
    std::string error;
    auto back = ReplayFile::Parse(f.ToJson().dump(), &error);
    ASSERT_TRUE(back) << error;
    // The count includes the half-second frame: one of 0.5 s and 3,600 of 1 s are 3,601 frames.
    // One frame fewer is accepted too, as the stop may fall on either side of the bound.
    EXPECT_LE(back->endFrame, c.frames);
    EXPECT_GE(back->endFrame, c.frames - 1);
    // The recorder is one object for the whole process, so it is cleared before the next case
    // calls Begin on it.
    rec.Reset();
  }
}

TEST_F(ReplayScene, TheRecorderLogsEveryInputBeforeItsFrameAndEveryFrameLength) {
  auto& rec = ReplayRecorder::Get();
  Options o;
  o.lang = "en";
  o.online = false;
  // Set before Begin, which takes the store as the replay's start. The change to 4 further down
  // comes before Session, which takes the end.
  SettingsStore::Get().SetInt("level", 3);
  rec.Begin(o, 77, false);
  EXPECT_TRUE(DateTime::HasOverride()) << "the clock moves with the frames from the start";
  Engine::Get().Step(Engine::kFixedDt);
  // A tap is logged as two events, down and up, so the four input calls of this test give five. An
  // event carries the number of frames stepped since Begin: 1 here, and 3 for those after the last
  // step, which equals endFrame.
  Input::Get().Tap(Engine::Get().root(), {0, 0});
  Engine::Get().Step(Engine::kFixedDt);
  Engine::Get().Step(0.25f);
  Input::Get().KeyDown(Key::Back);
  Input::Get().TextInput("ok");
  Engine::Get().NotifyPause(true);
  SettingsStore::Get().SetInt("level", 4);

  const ReplayFile f = rec.Session();
  EXPECT_EQ(f.seed, 77u);
  EXPECT_EQ(f.online, false);
  EXPECT_FALSE(f.network);
  // Frames of the same length in a row are joined into one run, so the first two steps become one
  // entry with a count of 2.
  EXPECT_EQ(f.frames, (std::vector<ReplayFile::Run>{{Engine::kFixedDt, 2}, {0.25f, 1}}));
  EXPECT_EQ(f.endFrame, 3);
  ASSERT_EQ(f.events.size(), 5u);
  std::vector<std::pair<long, ReplayEvent::Kind>> seen;
  for (auto& e : f.events) seen.push_back({e.frame, e.kind});
  EXPECT_EQ(seen, (std::vector<std::pair<long, ReplayEvent::Kind>>{{1, ReplayEvent::Kind::PointerDown},
                                                                   {1, ReplayEvent::Kind::PointerUp},
                                                                   {3, ReplayEvent::Kind::Key},
                                                                   {3, ReplayEvent::Kind::Text},
                                                                   {3, ReplayEvent::Kind::Pause}}));
  EXPECT_EQ(f.events[2].key, static_cast<int>(Key::Back));
  EXPECT_FALSE(f.events[2].flag) << "no root: no back-key button could take it";
  EXPECT_EQ(f.events[3].text, "ok");
  // The start as it was at Begin, the end as it is now.
  auto has = [](const std::vector<SettingsStore::Entry>& s, const std::string& value) {
    for (auto& e : s)
      if (e.key == "level") return e.value == value;
    return false;
  };
  EXPECT_TRUE(has(f.store, "3"));
  EXPECT_TRUE(has(f.endStore, "4"));
}

TEST_F(ReplayScene, ALoadFiledBeforeAFrameCompletesInThatFrameOnAnyMachine) {
  // Large enough that the frame would start before the worker has read it.
  WriteText(TempPath("data") / "Datas" / "x.json", std::string(8u << 20, ' '));
  Resources::Get().SetDataDir(TempPath("data"));
  // Stays -1 if the callback never runs, so a load that is late fails the comparison below instead
  // of passing by chance.
  long doneIn = -1;
  Resources::Get().LoadTextAsync(
      "Datas/x", [&](const std::optional<std::string>&) { doneIn = Engine::Get().frameCount(); });
  const long before = Engine::Get().frameCount();
  // Called by hand just before the step, since the test steps the engine itself. The load must
  // then finish in that very frame and not in whichever one the worker happens to be done by.
  ReplayRecorder::Get().BeforeStep();
  Engine::Get().Step(Engine::kFixedDt);
  EXPECT_EQ(doneIn, before + 1);
  fs::remove_all(TempPath("data"));
}

TEST_F(ReplayScene, ThePlayerDeliversEachInputBeforeItsFrameAndStepsTheRecordedLengths) {
  ReplayFile f;
  f.frames = {{Engine::kFixedDt, 2}, {0.5f, 1}};
  f.endFrame = 3;
  // One press and release before the second frame and one after the third. Frame 3 equals
  // endFrame, so no step follows it, and the player must still deliver that pair before it is
  // done. The points stay at their default, which lies on the button.
  for (long frame : {1L, 3L}) {
    ReplayEvent down, up;
    down.kind = ReplayEvent::Kind::PointerDown;
    up.kind = ReplayEvent::Kind::PointerUp;
    down.frame = up.frame = frame;
    f.events.push_back(down);
    f.events.push_back(up);
  }
  // Frames count from the replay's start; this process has stepped before.
  const long start = Engine::Get().frameCount();
  ReplayPlayer player(f);
  player.KeepOutOtherInput(true);
  // Other input is kept out while the replay plays.
  Input::Get().Tap(Engine::Get().root(), {0, 0});
  EXPECT_TRUE(clicks.empty());
  player.PlayAll();
  EXPECT_TRUE(player.Done());
  EXPECT_EQ(steps, (std::vector<float>{Engine::kFixedDt, Engine::kFixedDt, 0.5f}));
  EXPECT_EQ(clicks, (std::vector<long>{start + 1, start + 3})) << "the last one comes after the last frame";
  player.KeepOutOtherInput(false);
  // Shows that the gate was what stopped the earlier tap: the same tap now clicks, the third click
  // after the two from the replay.
  Input::Get().Tap(Engine::Get().root(), {0, 0});
  EXPECT_EQ(clicks.size(), 3u);
}

TEST_F(ReplayScene, TheEndCheckNamesWhatDiffers) {
  ReplayFile f;
  f.endStore = {{"a", "int", "1"}, {"b", "string", "x"}};
  ReplayPlayer player(f);
  // Brings the store to the replay's start, which is empty here, so both settings of the recorded
  // end are missing and both must be named.
  player.Prepare();
  std::string why;
  EXPECT_FALSE(player.EndMatches(&why));
  EXPECT_EQ(why, "the stored settings a, b differ from the recording's end");
  SettingsStore::Get().SetInt("a", 1);
  SettingsStore::Get().SetString("b", "x");
  EXPECT_TRUE(player.EndMatches(&why));
  f.truncated = true;
  // The stored settings still equal the recorded end, but a recording that was cut short never
  // counts as matched.
  EXPECT_FALSE(ReplayPlayer(f).EndMatches(&why));
  EXPECT_NE(why.find("cut short"), std::string::npos);
}

// A scroll view below the button (screen rows 1260 to 1660) over 1000 px of content.
struct ReplayScroll : ReplayScene {
  // The content that scrolls. Build sets it again after the scene is cleared, because the old node
  // is gone by then.
  Node* rows = nullptr;
  void SetUp() override {
    ReplayScene::SetUp();
    Build();
  }
  // Kept apart from SetUp so a test can clear the scene and make the scroll view anew for the
  // replay. The view's middle is 500 below the canvas's, at screen row 1460, and it is 400 tall;
  // the content is 1,000 tall, which leaves 600 to scroll.
  void Build() {
    auto t = Templates::FromJson("rplscroll", json::parse(R"({
      "name": "Scroller", "stretch": true,
      "children": [{"name": "go_View", "pos": [0, -500], "size": [600, 400], "image": {}, "mask": true,
                    "components": [{"type": "ScrollRect", "content": "go_Rows"}],
                    "children": [{"name": "go_Rows", "anchor": [0.5, 1], "pivot": [0.5, 1], "size": [600, 1000]}]}]})"));
    rows = Templates::Instantiate(*t, Engine::Get().root())->find("go_View/go_Rows");
  }
  // Sends a command as the line of JSON a driver would write, without starting a second process.
  // The reply has to be JSON too, as parse throws on anything else.
  static json Ask(const json& cmd) { return json::parse(Driver::Get().HandleLine(cmd.dump())); }
};

TEST_F(ReplayScroll, ADragTheWheelAndTheDriversCommandsReplayToTheSameState) {
  Device::RegisterDriverCommands();
  SettingsStore::Get().SetInt("level", 3);
  Options o;
  o.online = true;
  ReplayRecorder::Get().Begin(o, 5, false);
  Engine::Get().Step(Engine::kFixedDt);
  // A drag that goes on by itself for a while, a wheel notch, a stored setting and the clock.
  ASSERT_EQ(Ask({{"cmd", "drag"}, {"from", {540, 1600}}, {"to", {540, 1350}}, {"seconds", 0.25}})["dragged"],
            true);
  Engine::Get().Advance(0.5);
  const float thrown = rows->rt.anchoredPosition.y;
  Input::Get().Wheel(Engine::Get().root(), ScreenTopLeftToCanvas({540, 1400}), {0, 1});
  EXPECT_LT(rows->rt.anchoredPosition.y, thrown) << "a notch back up";
  Engine::Get().Advance(0.5);
  ASSERT_EQ(Ask({{"cmd", "set_pref"}, {"key", "level"}, {"value", 9}})["ok"], true);
  ASSERT_EQ(Ask({{"cmd", "set"}, {"what", "time"}, {"value", 1'800'000'000}})["ok"], true);
  Ask({{"cmd", "prefs"}});  // reads only: not kept
  Engine::Get().Advance(2);
  const float live = rows->rt.anchoredPosition.y;
  const std::int64_t liveTime = DateTime::NowUtcSeconds();
  ASSERT_GT(live, 250.f) << "dragged 250 px and thrown on";
  std::string error;
  // The session goes through its text form and back before it is played, so a number that loses
  // precision in the file would show in the exact comparisons below.
  auto file = ReplayFile::Parse(ReplayRecorder::Get().Session().ToJson().dump(), &error);
  ASSERT_TRUE(file) << error;
  std::map<ReplayEvent::Kind, int> kinds;
  for (const ReplayEvent& e : file->events) ++kinds[e.kind];
  // 0.25 s at 60 frames a second is 15 frames. The drag is kept as these pointer events, so the
  // two commands counted below are set_pref and set; prefs only reads and is left out.
  EXPECT_EQ(kinds[ReplayEvent::Kind::PointerMove], 15) << "one a frame while dragged";
  EXPECT_EQ(kinds[ReplayEvent::Kind::Wheel], 1);
  EXPECT_EQ(kinds[ReplayEvent::Kind::Command], 2);
  ReplayRecorder::Get().Reset();

  // Back to the start in a fresh scene; the replay brings it to the same end.
  Engine::Get().ClearScene();
  Build();
  // The clock still stands where the live run left it. It is released here, so the time compared
  // at the end has to come from the replay.
  DateTime::ClearOverride();
  ReplayPlayer player(*file);
  player.Prepare();
  // The live run left 9 in the store, so reading 3 shows that Prepare put the recorded start back.
  EXPECT_EQ(SettingsStore::Get().GetInt("level", 0), 3);
  player.PlayAll();
  // Compared exactly, without a tolerance: the same inputs before the same frame lengths must lead
  // to the same float, or a longer replay would drift away from its recording.
  EXPECT_EQ(rows->rt.anchoredPosition.y, live);
  EXPECT_EQ(SettingsStore::Get().GetInt("level", 0), 9);
  EXPECT_EQ(DateTime::NowUtcSeconds(), liveTime);
  EXPECT_TRUE(player.EndMatches(&error)) << error;
}

// --- Whole sessions of the built game. ---

struct ShellRun {
  int status = -1;
  std::string out;
};

// Runs a command and gathers its standard output; standard error is only included when the command
// redirects it. The output is read to its end before pclose waits for the command, which could
// otherwise hang on a full pipe.
ShellRun Shell(const std::string& cmd) {
  ShellRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[1 << 16];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Splits the output into lines and keeps those that are JSON. Others are skipped without a word,
// so the tests compare the number of answers with the number of commands before they pick one by
// index.
std::vector<json> Answers(const std::string& out) {
  std::vector<json> a;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    json j = json::parse(out.substr(start, end - start), nullptr, false);
    if (!j.is_discarded()) a.push_back(j);
    start = end + 1;
  }
  return a;
}

// Makes a shell command that prints each driver command on a line of its own. They are put between
// single quotes, so a command must not contain one.
std::string Lines(const std::vector<std::string>& commands) {
  std::string s = "printf '%s\\n'";
  for (auto& c : commands) s += " '" + c + "'";
  return s;
}

struct GameSession : ::testing::Test {
  std::string bin = std::string(TM_BINARY_DIR) + "/tilemerge";
  fs::path dir = TempPath("session");
  void SetUp() override {
    if (!fs::exists(bin)) GTEST_SKIP() << "the game binary is not built";
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // The commands reach the game through a pipe, whose exit status is that of its last program, the
  // game. Standard error goes to a file, which each run overwrites, so it cannot mix with the
  // answers.
  ShellRun Drive(const std::vector<std::string>& commands, const std::string& args) {
    return Shell(Lines(commands) + " | '" + bin + "' --drive " + args + " 2>" + (dir / "err.txt").string());
  }
  // The answers of a driven run that exits 0: played live in its own profile and recorded into rec,
  // or rec played back.
  std::vector<json> Answered(const std::vector<std::string>& commands, const std::string& args) {
    ShellRun run = Drive(commands, args);
    EXPECT_EQ(run.status, 0) << ReadText(dir / "err.txt");
    return Answers(run.out);
  }
  std::vector<json> Record(const std::vector<std::string>& play, const fs::path& rec, int seed) {
    return Answered(play, "--profile '" + (dir / "live").string() + "' --online --seed " +
                              std::to_string(seed) + " --record '" + rec.string() + "'");
  }
  std::vector<json> Replay(const fs::path& rec, const std::vector<std::string>& asks) {
    return Answered(asks, "--replay '" + rec.string() + "'");
  }
};

TEST_F(GameSession, ARecordedSessionReplaysToTheSameBoardRowAndStoredRecords) {
  const std::string W = "Canvas/UIRoot/NormalLayer/UITripleTileWindow";
  const std::vector<std::string> play = {
      R"({"cmd":"advance","seconds":7})",
      R"({"cmd":"tap","path":"Canvas/UIRoot/NormalLayer/UIHomePageWindow/spr_Bg/btn_Classic"})",
      R"({"cmd":"advance","seconds":3})",
      R"({"cmd":"tap","path":")" + W + R"(/go_PrivacyPolicy/go_PrivacyPanel/btn_AcceptPrivacy"})",
      R"({"cmd":"advance","seconds":1.5})",
      R"({"cmd":"tap","path":")" + W + R"(/go_Checkerboard/go_BoardArea/Layer_0/Tile_4"})",
      R"({"cmd":"advance","seconds":0.4})",
      R"({"cmd":"tap","path":")" + W + R"(/go_Checkerboard/go_BoardArea/Layer_0/Tile_5"})",
      R"({"cmd":"advance","seconds":2})",
      R"({"cmd":"state","of":"tiles"})",
      R"({"cmd":"prefs"})",
      R"({"cmd":"quit"})"};
  const fs::path rec = dir / "session.json";
  auto liveAnswers = Record(play, rec, 11);
  ASSERT_EQ(liveAnswers.size(), play.size());
  // Picked by position in play: 9 is the state of the tiles and 10 the prefs. A command added
  // above them shifts both numbers.
  const json liveTiles = liveAnswers[9], livePrefs = liveAnswers[10];
  ASSERT_EQ(liveTiles["row"].size(), 2u) << liveTiles.dump();

  auto a = Replay(
      rec, {R"({"cmd":"state","of":"replay"})", R"({"cmd":"state","of":"tiles"})", R"({"cmd":"prefs"})"});
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0]["replay"]["matched"], true) << a[0].dump();
  // All frames were played before the question was answered, so the tiles and prefs that follow
  // are those of the replay's end.
  EXPECT_EQ(a[0]["replay"]["played"], a[0]["replay"]["frames"]);
  EXPECT_EQ(a[1], liveTiles);
  // The session's end is after quit's save; every record the game keeps is as the live run left it.
  json replayed = a[2]["prefs"], left = livePrefs["prefs"];
  // Walks the live run's records only: one that is missing or different in the replay fails, while
  // an extra one in the replay does not.
  for (auto it = left.begin(); it != left.end(); ++it) EXPECT_EQ(replayed[it.key()], it.value()) << it.key();
  EXPECT_FALSE(fs::exists(dir / "live" / "replays")) << "a replay never runs in the recording's profile";
}

// The goals list dragged up and a stored setting changed through the driver: both are in the replay.
TEST_F(GameSession, ADraggedListAndADriversSetPrefReplayToTheSameState) {
  const std::string G = "Canvas/UIRoot/Window2Layer/UIGoalsWindow/go_GoalsPanel";
  const std::string list = R"({"cmd":"node","path":")" + G + R"(/go_ClearScrollView/go_ClearContainer"})";
  const std::vector<std::string> play = {
      R"({"cmd":"advance","seconds":8})",
      R"({"cmd":"tap","path":"Canvas/UIRoot/WindowLayer/UIWalletWindow/spr_Bg/go_Head/btn_Missions"})",
      R"({"cmd":"tap","path":")" + G + R"(/btn_Clear"})",
      R"({"cmd":"advance","seconds":1})",  // the pop-up has opened
      list,
      R"({"cmd":"drag","from":[540,1500],"to":[540,700],"seconds":0.4})",
      R"({"cmd":"advance","seconds":3})",
      R"({"cmd":"set_pref","key":"zz_probe","value":5})",
      list,
      R"({"cmd":"quit"})"};
  const fs::path rec = dir / "drag.json";
  auto liveAnswers = Record(play, rec, 3);
  ASSERT_EQ(liveAnswers.size(), play.size());
  // The same question is asked before and after the drag, at positions 4 and 8 of play.
  const json before = liveAnswers[4]["rect"], after = liveAnswers[8]["rect"];
  ASSERT_TRUE(after.is_array()) << liveAnswers[8].dump();
  // The pointer itself moves only 800 px, from 1500 to 700, so more than 1,000 means the list went
  // on after it was let go. The replay has to reproduce that part from the frames alone.
  ASSERT_GT(before[1].get<float>() - after[1].get<float>(), 1000.f) << "the drag threw the list up";

  auto a = Replay(rec, {R"({"cmd":"state","of":"replay"})", list, R"({"cmd":"prefs"})"});
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0]["replay"]["matched"], true) << a[0].dump();
  EXPECT_EQ(a[1]["rect"], after);
  EXPECT_EQ(a[2]["prefs"]["zz_probe"]["value"], 5);
}

TEST_F(GameSession, AReplayFromAnotherBuildSaysItCannotBePlayedAndExitsNonZero) {
  const fs::path rec = dir / "old.json";
  ShellRun live = Drive({R"({"cmd":"advance","seconds":1})", R"({"cmd":"quit"})"},
                        "--profile '" + (dir / "live").string() + "' --record '" + rec.string() + "'");
  ASSERT_EQ(live.status, 0);
  json j = json::parse(ReadText(rec));
  // The file was just recorded by this very build and only its build name is changed, so nothing
  // else in it can be the cause of the refusal.
  j["build"] = "0.0.1";
  WriteText(rec, j.dump());
  ShellRun replay = Shell("'" + bin + "' --replay '" + rec.string() + "' 2>&1");
  EXPECT_NE(replay.status, 0);
  EXPECT_NE(replay.out.find(rec.string() + " cannot be played: it was recorded by tilemerge 0.0.1"),
            std::string::npos)
      << replay.out;

  // Its own build, but an end the inputs do not lead to: said, and non-zero too.
  j["build"] = TM_VERSION;
  // A setting the game does not write, added to the recorded end. With the build name put right
  // the file loads and plays, and only the check at the end can fail.
  j["end"]["store"].push_back(json::array({"zz_not_written", "int", "1"}));
  WriteText(rec, j.dump());
  replay = Shell("'" + bin + "' --replay '" + rec.string() + "' -q 2>&1");
  EXPECT_NE(replay.status, 0);
  EXPECT_NE(replay.out.find("did not end in the recorded state: the stored settings zz_not_written differ"),
            std::string::npos)
      << replay.out;
}

// The saved replays keep the newest twenty by the time in their names (a second's -N after the plain
// name); what a player put in the folder under other names is left alone.
TEST(ReplaySessions, TheFolderKeepsTheNewestTwenty) {
  const fs::path profile = TempPath("sessions");
  fs::remove_all(profile);
  // Has to come before SessionFolder is asked for, so that the folder pruned is the one inside
  // this test's profile.
  Paths::SetProfileDir(profile);
  const fs::path dir = ReplayRecorder::SessionFolder();
  fs::create_directories(dir);
  std::vector<std::string> names;
  // Gives the times 000000 to 000021. With the two further names for the last second there are 24
  // replays, so four must go: 000000 to 000003.
  for (int i = 0; i < 22; ++i) {
    char n[48];
    std::snprintf(n, sizeof n, "replay-20261201-%06d.json", i);
    names.push_back(n);
  }
  names.push_back("replay-20261201-000021-2.json");
  names.push_back("replay-20261201-000021-10.json");
  for (const auto& n : names) WriteText(dir / n, "{}");
  WriteText(dir / "notes.txt", "mine");
  // Starts like a saved replay but is not named like one, so it is neither counted among the
  // twenty nor removed.
  WriteText(dir / "replay-mine.txt", "mine too");

  EXPECT_EQ(ReplayRecorder::PruneSessions(), 4);
  EXPECT_FALSE(fs::exists(dir / "replay-20261201-000003.json"));
  EXPECT_TRUE(fs::exists(dir / "replay-20261201-000004.json"));
  EXPECT_TRUE(fs::exists(dir / "replay-20261201-000021-10.json"));
  EXPECT_TRUE(fs::exists(dir / "notes.txt"));
  EXPECT_TRUE(fs::exists(dir / "replay-mine.txt"));
  // Exactly twenty are left, so pruning again finds nothing to remove.
  EXPECT_EQ(ReplayRecorder::PruneSessions(), 0);
  Paths::ClearProfileDir();
  fs::remove_all(profile);
}

}  // namespace
