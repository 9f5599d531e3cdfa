/*
 * Tests the engine's line protocol and its command line. A JSON command goes in as one line of
 * text, one JSON answer comes back, and the scene tests compare the answers with nodes of known
 * size and place. They call HandleLine in process through ask(), while other tests run the
 * driver's loop over string streams or start the built binary behind a pipe. The driver, the
 * engine and the settings store are shared by the whole process, so a test has to undo the scene,
 * keys and clock override it leaves. The option tests stand apart and work on ParseOptions and
 * HelpText alone.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Button.h"
#include "engine/core/Template.h"
#include "engine/device/Device.h"
#include "engine/driver/Driver.h"
#include "engine/loop/Engine.h"
#include "engine/loop/Options.h"
#include "engine/store/SettingsStore.h"
#include "engine/util/DateTime.h"

using namespace eng;
using nlohmann::json;

namespace {

// json::parse throws on text that is not JSON, so a malformed answer fails the calling test before
// any field is compared.
json ask(const std::string& line) { return json::parse(Driver::Get().HandleLine(line)); }

// A scene rebuilt for each test. One btn_A has a Button and stands in the middle of the canvas; a
// second, with an image only, lies in row under cover. Tests can so tell nodes of one name apart
// by path and see what a covered node answers.
struct DriverScene : ::testing::Test {
  Node* screen = nullptr;
  int clicks = 0;
  void SetUp() override {
    auto t = Templates::FromJson("drv", json::parse(R"({
      "name": "Screen", "stretch": true,
      "children": [
        {"name": "btn_A", "pos": [0, 0], "size": [200, 100], "image": {}, "button": true,
         "children": [{"name": "tx_A", "text": {"text": "Hello"}}]},
        {"name": "row", "children": [{"name": "btn_A", "pos": [0, 400], "size": [50, 50], "image": {}}]},
        {"name": "cover", "pos": [0, 400], "size": [100, 100], "image": {}, "group": {"alpha": 0.5}}
      ]})"));
    screen = Templates::Instantiate(*t, Engine::Get().root());
    // Two nodes carry this name and only Screen/btn_A has a Button, so this relies on find giving
    // the one that comes first in the tree. The handler captures the fixture and must not run
    // after it is gone.
    screen->find("btn_A")->get<Button>()->onClick.Add([this] { ++clicks; });
  }
  void TearDown() override { Engine::Get().ClearScene(); }
};

}  // namespace

TEST_F(DriverScene, TapFindAndNodeAnswers) {
  json a = ask(R"({"cmd":"tap","path":"Canvas/Screen/btn_A"})");
  EXPECT_EQ(a["ok"], true);
  EXPECT_EQ(a["hit"], "Canvas/Screen/btn_A");
  EXPECT_EQ(clicks, 1);

  // The second btn_A lies under "cover": the tap goes to what covers it.
  a = ask(R"({"cmd":"tap","path":"Canvas/Screen/row/btn_A"})");
  // Both rects are centred on (0, 400). The 100 x 100 cover comes after row in the tree, so it is
  // drawn over the whole 50 x 50 image and takes the tap.
  EXPECT_EQ(a["hit"], "Canvas/Screen/cover");

  a = ask(R"({"cmd":"find","name":"btn_A"})");
  EXPECT_EQ(a["paths"], json::array({"Canvas/Screen/btn_A", "Canvas/Screen/row/btn_A"}));

  a = ask(R"({"cmd":"node","path":"Canvas/Screen/btn_A"})");
  // The canvas is 1080 x 1920 and pos counts from its centre: 540 - 200 / 2 = 440 and 960 - 100 /
  // 2 = 910. The answer is a corner and a size, not a centre.
  EXPECT_EQ(a["rect"], json::array({440, 910, 200, 100}));
  EXPECT_EQ(a["interactable"], true);
  // The text belongs to the child tx_A, and a parent does not report its child's text as its own.
  EXPECT_EQ(a["text"], nullptr);
  EXPECT_EQ(a["children"], json::array({"tx_A"}));
  a = ask(R"({"cmd":"node","path":"Canvas/Screen/cover"})");
  EXPECT_FLOAT_EQ(a["alpha"].get<float>(), 0.5f);
  // tap_at takes the same coordinates as rect, so (540, 960) is the centre of btn_A. The point (5,
  // 5) lies outside all the images, and hit then reads as null.
  a = ask(R"({"cmd":"tap_at","x":540,"y":960})");
  EXPECT_EQ(a["hit"], "Canvas/Screen/btn_A");
  a = ask(R"({"cmd":"tap_at","x":5,"y":5})");
  EXPECT_EQ(a["hit"], nullptr);
}

// find answers in drawing order: a canvas sorted above comes after what it covers, whatever the tree
// order; within a canvas, tree order; switched off or inactive, a node is still found.
TEST(DriverFind, PathsComeInDrawingOrder) {
  auto t = Templates::FromJson("find", json::parse(R"({
    "name": "Screen", "stretch": true,
    "children": [
      {"name": "tip", "canvas": {"override": true, "layer": "Tip", "order": 0},
       "children": [{"name": "tx_Mark"}]},
      {"name": "popup", "canvas": {"override": true, "layer": "Window", "order": 5},
       "children": [{"name": "tx_Mark"}, {"name": "inner", "children": [{"name": "tx_Mark"}]}]},
      {"name": "under", "canvas": {"override": true, "layer": "Window", "order": 1},
       "children": [{"name": "tx_Mark", "active": false}]},
      {"name": "tx_Mark"}
    ]})"));
  Node* screen = Templates::Instantiate(*t, Engine::Get().root());
  json a = ask(R"({"cmd":"find","name":"tx_Mark"})");
  // Screen's own canvas comes first, then the Window layer by order, 1 before 5, then Tip,
  // although tip stands first in the tree. Within popup the direct child precedes the one inside
  // inner.
  EXPECT_EQ(a["paths"], json::array({"Canvas/Screen/tx_Mark", "Canvas/Screen/under/tx_Mark",
                                     "Canvas/Screen/popup/tx_Mark", "Canvas/Screen/popup/inner/tx_Mark",
                                     "Canvas/Screen/tip/tx_Mark"}));
  EXPECT_EQ(ask(R"({"cmd":"find","name":"nothing"})")["paths"], json::array());
  // There is no fixture here to clear the scene, so the test takes its nodes away from the shared
  // root itself.
  Node::Destroy(screen);
  Node::FlushDestroyed();
}

TEST_F(DriverScene, BadLinesAnswerErrorsAndTheDriverGoesOn) {
  // The lines fail at different stages: text that does not parse, JSON that is not an object, an
  // unknown command, a missing or negative argument, a path without a node, and arguments of the
  // wrong type. None may escape from HandleLine as an exception.
  for (const char* line : {"not json", "[1,2]", R"({"cmd":"fly"})", R"({"cmd":"advance"})",
                           R"({"cmd":"advance","seconds":-1})", R"({"cmd":"node","path":"Canvas/nope"})",
                           R"({"cmd":"tap","path":7})", R"({"cmd":"tree","depth":"x"})"}) {
    SCOPED_TRACE(line);
    json a = ask(line);
    EXPECT_EQ(a["ok"], false);
    EXPECT_TRUE(a["error"].is_string());
  }
  // The engine's clock is shared with the tests that ran before, so only the difference is
  // compared.
  double before = Engine::Get().time();
  json a = ask(R"({"cmd":"advance","seconds":0.5})");
  EXPECT_NEAR(a["time"].get<double>() - before, 0.5, 1e-4);
  a = ask(R"({"cmd":"tree","path":"Canvas/Screen","depth":1})");
  EXPECT_EQ(a["tree"]["name"], "Screen");
  EXPECT_EQ(a["tree"]["children"].size(), 3u);
  // Depth 1 stops at Screen's children: row has a btn_A below it, yet its own children come back
  // as an empty array.
  EXPECT_EQ(a["tree"]["children"][1]["children"], json::array());
}

TEST(DriverProcess, RoundTripThroughAPipe) {
  std::string bin = std::string(TM_BINARY_DIR) + "/tilemerge";
  if (!std::filesystem::exists(bin)) GTEST_SKIP() << "the game binary is not built";
  // The process id keeps test runs that overlap out of each other's profile.
  auto profile = std::filesystem::temp_directory_path() / ("tm-drive-" + std::to_string(getpid()));
  // printf repeats its format for each argument, so the seven quoted strings become seven lines on
  // the game's standard input. The last one follows quit and must stay unanswered.
  std::string cmd =
      "printf '%s\\n' '{\"cmd\":\"tree\"}' '{\"cmd\":\"set_pref\",\"key\":\"k\",\"value\":3}' "
      "'bad' '{\"cmd\":\"advance\",\"seconds\":1}' '{\"cmd\":\"prefs\"}' '{\"cmd\":\"quit\"}' "
      "'{\"cmd\":\"tree\"}' | '" +
      bin + "' --drive --profile '" + profile.string() + "'";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::vector<json> answers;
  char buf[1 << 16];
  std::string line;
  // fgets stops at a newline or at a full buffer, so an answer longer than the buffer arrives in
  // pieces. They are joined in line and parsed once the newline has come.
  while (fgets(buf, sizeof buf, p)) {
    line += buf;
    if (!line.empty() && line.back() == '\n') {
      answers.push_back(json::parse(line));
      line.clear();
    }
  }
  // The shell reports the status of the last command in the pipe, which is the game. The profile
  // is removed before the checks because a failing ASSERT leaves the test at once.
  int status = pclose(p);
  std::filesystem::remove_all(profile);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Nothing after quit is answered.
  ASSERT_EQ(answers.size(), 6u);
  // Answers keep the order of the lines: 0 is tree, 1 set_pref, 2 the bad line, 3 advance, 4 prefs
  // and 5 quit. The error at 2 does not stop what follows, and the value set at 1 is still there
  // at 4.
  EXPECT_EQ(answers[0]["tree"]["name"], "Canvas");
  EXPECT_FALSE(answers[0]["tree"]["children"].empty());
  EXPECT_EQ(answers[2]["ok"], false);
  EXPECT_NEAR(answers[3]["time"].get<double>(), 1.0, 1e-4);
  EXPECT_EQ(answers[4]["prefs"]["k"], (json{{"type", "int"}, {"value", 3}}));
  EXPECT_EQ(answers[5], (json{{"ok", true}}));
}

// Numbers from the other side are checked before they reach an int or a float, and the clock only
// moves by bounded steps.
TEST_F(DriverScene, OutOfRangeNumbersAndBlankLinesAreAnsweredAsErrors) {
  // For node, tree, drag and set_pref an accepted row stands beside the refused ones, so a command
  // that refused everything would fail too. set_pref takes 2147483647, the largest 32-bit int, but
  // not 2147483648; drag takes 0.5 seconds but not 60.5.
  struct Case {
    const char* line;
    bool ok;
  } cases[] = {
      {R"({"cmd":"node","path":"Canvas/Screen/btn_A#-2147483648"})", false},
      {R"({"cmd":"node","path":"Canvas/Screen/btn_A#-1"})", false},
      {R"({"cmd":"node","path":"Canvas/Screen/btn_A#0"})", true},
      {R"({"cmd":"tree","depth":2147483648})", false},
      {R"({"cmd":"tree","depth":-2})", false},
      {R"({"cmd":"tree","depth":0})", true},
      {R"({"cmd":"advance","seconds":1e300})", false},
      {R"({"cmd":"advance","seconds":3600.5})", false},
      {R"({"cmd":"drag","from":[10,10],"to":[20,20],"seconds":1e300})", false},
      {R"({"cmd":"drag","from":[10,10],"to":[20,20],"seconds":60.5})", false},
      {R"({"cmd":"drag","from":[10,10],"to":[20,20],"seconds":-1})", false},
      {R"({"cmd":"drag","from":[10,10],"to":[20,20],"seconds":0.5})", true},
      {R"({"cmd":"tap_at","x":1e300,"y":5})", false},
      {R"({"cmd":"set_pref","key":"k","value":2147483648})", false},
      {R"({"cmd":"set_pref","key":"k","value":-1e300})", false},
      {R"({"cmd":"set_pref","key":"k","value":2147483647})", true},
      {R"({"cmd":"set","what":"time","value":9223372036854775000})", false},
      {R"({"cmd":"set","what":"time","value":-9223372036854775000})", false},
      {"", false},
      {"   \t", false},
  };
  // An unknown command answers an error as well, which would make refused rows pass for the wrong
  // reason, so registration comes before the table runs.
  Device::RegisterDriverCommands();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string answer = Driver::Get().HandleLine(c.line);
    json a = json::parse(answer);
    EXPECT_EQ(a["ok"], c.ok) << answer;
    if (!c.ok) {
      EXPECT_TRUE(a["error"].is_string());
    }
  }
  // The accepted row is the last one to write this key, so this shows that the largest int is
  // stored whole, neither clipped nor rounded.
  EXPECT_EQ(SettingsStore::Get().GetInt("k"), 2147483647);
  // TearDown clears only the scene, so the key and the clock override are undone here. The loop
  // uses EXPECT, so a failing row does not skip this cleanup.
  SettingsStore::Get().DeleteKey("k");
  DateTime::ClearOverride();
}

// Every line in is one line out, blank ones too.
TEST_F(DriverScene, EveryLineIsAnswered) {
  std::istringstream in("\n  \n{\"cmd\":\"tree\",\"depth\":0}\n{\"cmd\":\"quit\"}\n");
  std::ostringstream out;
  Driver::Get().Run(in, out);
  std::istringstream lines(out.str());
  std::vector<json> answers;
  for (std::string l; std::getline(lines, l);) answers.push_back(json::parse(l));
  // Two blank lines, tree and quit make four lines in, so four answers are due.
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_EQ(answers[0]["ok"], false);
  EXPECT_EQ(answers[1]["ok"], false);
  EXPECT_EQ(answers[2]["ok"], true);
}

TEST(Options, StrictParsingRefusesEmptyValuesFlagValuesAndOutOfRangeNumbers) {
  struct Case {
    std::vector<std::string> args;
    const char* error;  // part of the message; nullptr: accepted
  } cases[] = {
      {{"--profile="}, "'--profile' requires a non-empty argument"},
      {{"--data="}, "'--data' requires a non-empty argument"},
      {{"--profile", ""}, "'--profile' requires a non-empty argument"},
      {{"--screenshot="}, "'--screenshot' requires"},
      {{"--headless=0"}, "'--headless' doesn't allow an argument"},
      {{"--drive=yes"}, "'--drive' doesn't allow an argument"},
      {{"--window", "100x100x100"}, "invalid --window"},
      {{"--window", "540x960 "}, "invalid --window"},
      {{"--window", "99999999999x960"}, "invalid --window"},
      {{"--window", "x960"}, "invalid --window"},
      {{"--seed", "18446744073709551616"}, "invalid --seed"},
      {{"--seed", "-1"}, "invalid --seed"},
      {{"--seed", " 5"}, "invalid --seed"},
      {{"--advance", "inf"}, "invalid --advance"},
      {{"--advance", "nan"}, "invalid --advance"},
      {{"--advance", "1e999"}, "invalid --advance"},
      {{"--advance", "3601"}, "invalid --advance"},
      {{"--advance", "-0.5"}, "invalid --advance"},
      {{"--advance=8", "--window=540x960", "--seed=18446744073709551615", "--headless"}, nullptr},
      {{"--profile", "/tmp/p", "--data=/tmp/d", "--lang", "en"}, nullptr},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (auto& a : c.args) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    std::string error;
    auto o = ParseOptions(c.args, &error);
    if (c.error) {
      EXPECT_FALSE(o);
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    } else {
      EXPECT_TRUE(o) << error;
    }
  }
  auto o = ParseOptions({"--advance=8", "--window=540x960", "--seed=18446744073709551615"}, nullptr);
  ASSERT_TRUE(o);
  EXPECT_EQ(*o->advance, 8.0);
  EXPECT_EQ(o->windowW, 540);
  // The seed is 2^64 - 1. A parser that went through a double would round it to 2^64, so this
  // comparison needs all 64 bits kept.
  EXPECT_EQ(*o->seed, 18446744073709551615ull);
}

// Every flag --help lists without a value (its line has no VALUE after the name) refuses one, however
// it reads: a value never turns a flag off, and "--clear-data=no" never clears the saves.
TEST(Options, EveryFlagWithoutAValueRefusesOneAndAloneTurnsOn) {
  std::vector<std::string> flags;
  std::istringstream help(HelpText("tilemerge"));
  for (std::string line; std::getline(help, line);) {
    auto at = line.find("--");
    // Only spaces, commas, dashes and the listed short-option letters may stand before the name. A
    // line that mentions an option in the middle of its prose is skipped.
    if (at == std::string::npos || line.find_first_not_of(" ,-hVvq") < at) continue;
    auto end = line.find(' ', at);
    // Two spaces after the name mean that the description follows; a single space means a value
    // name does.
    if (end == std::string::npos || line.compare(end, 2, "  ") != 0) continue;  // "--data DIR"
    flags.push_back(line.substr(at, end - at));
  }
  // Without this floor, a changed layout could leave the list empty and the loop below would pass
  // without testing anything.
  ASSERT_GE(flags.size(), 12u) << "the help text's layout changed";
  EXPECT_NE(std::find(flags.begin(), flags.end(), "--clear-data"), flags.end());
  EXPECT_NE(std::find(flags.begin(), flags.end(), "--no-ads"), flags.end());
  for (const std::string& flag : flags) {
    for (const char* value : {"", "0", "no", "false", "1", "yes"}) {
      SCOPED_TRACE(flag + "=" + value);
      std::string error;
      EXPECT_FALSE(ParseOptions({flag + "=" + value}, &error));
      EXPECT_NE(error.find("'" + flag + "' doesn't allow an argument"), std::string::npos) << error;
    }
    SCOPED_TRACE(flag);
    std::string error;
    EXPECT_TRUE(ParseOptions({flag}, &error)) << error;
  }
  struct On {
    const char* flag;
    bool (*read)(const Options&);
  } on[] = {
      {"--no-ads", [](const Options& o) { return o.noAds; }},
      {"--clear-data", [](const Options& o) { return o.clearData; }},
      {"--force", [](const Options& o) { return o.force; }},
      {"--headless", [](const Options& o) { return o.headless; }},
      {"--offline", [](const Options& o) { return o.online == false; }},
      {"-q", [](const Options& o) { return o.quiet; }},
  };
  for (const On& c : on) {
    SCOPED_TRACE(c.flag);
    auto o = ParseOptions({c.flag}, nullptr);
    ASSERT_TRUE(o);
    EXPECT_TRUE(c.read(*o));
    // The same reader must give false when no arguments are passed, so a field that is on by
    // default cannot pass as switched on by its flag. For --offline this means that online does
    // not start out equal to false.
    EXPECT_FALSE(c.read(*ParseOptions({}, nullptr)));
  }
  // --clear and --no-ad are beginnings of real flags, so shortened names are not accepted. A bare
  // word without dashes gets the same error.
  for (const char* unknown : {"--clear", "--no-ad", "--cleardata", "--clear-data-now", "-x", "clear-data"}) {
    SCOPED_TRACE(unknown);
    std::string error;
    EXPECT_FALSE(ParseOptions({unknown}, &error));
    EXPECT_NE(error.find("unrecognized option"), std::string::npos) << error;
  }
}
