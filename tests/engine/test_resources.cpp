/*
 * Checks how resource keys map to files under a data folder, and how asynchronous loads hand their
 * results back. Every test gets its own temporary tree and a reader pointed at it, so expected
 * results come straight from the files written in the setup. Warnings are checked through the
 * shared log, which is emptied each time its lines are taken, so the order of loads and log reads
 * matters. The asynchronous tests follow one sequence: file loads, wait until the background work
 * is idle, then pump to run the completions.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/res/Resources.h"
#include "engine/util/Log.h"

namespace fs = std::filesystem;

namespace {

// Matches a fragment anywhere in a line, so a test need not know what the logger puts around the
// message.
bool AnyLineHas(const std::vector<std::string>& lines, const std::string& part) {
  for (const auto& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

class ResourcesTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so it needs this writable string, which
    // then holds the real folder name.
    std::string tmpl = (fs::temp_directory_path() / "tm_res_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
    data = root / "data";
    Write("secret.txt", "outside");  // next to the data folder, never reachable
    Write("data/Datas/tripleLevel_0.json", R"({"level": 0})");
    Write("data/Datas/notes.txt", "notes");
    Write("data/Datas/both.json", "json wins");
    Write("data/Datas/both.txt", "txt loses");
    Write("data/Datas/raw", "no extension");
    Write("data/Datas/bom.txt", "\xEF\xBB\xBFtext");
    Write("data/Datas/bad.json", "{ not json");
    Write("data/Datas/..dots", "dots are fine");
    Write("data/Resources/UIPrefab/UIHomePageWindow.json", R"({"name": "home"})");
    Write("data/Resources/Datas/notes.txt", "shadowed");
    Write("data/Textures/a.svg", "<svg/>");
    Write("data/Textures/a.png", "png");
    Write("data/Textures/sub/b.png", "png");
    Write("data/Textures/sub/upper.PNG", "png");
    Write("data/Textures/c.txt", "not an image");
    Write("data/Resources/Textures/d.png", "png");
    res.SetDataDir(data);
    // Drops whatever was logged before the test body, so its log checks see only lines from its
    // own calls.
    eng::Log::TakeLines();
  }
  // The reader is still alive here, since members are destroyed after TearDown. A test that files
  // loads on it waits for them first, or they could read a tree being deleted.
  void TearDown() override { fs::remove_all(root); }
  void Write(const std::string& rel, const std::string& text) {
    fs::path p = root / rel;
    fs::create_directories(p.parent_path());
    // Binary mode keeps the bytes exact, and the temporary stream closes at the end of the
    // statement, so the file is complete before anything reads it.
    std::ofstream(p, std::ios::binary) << text;
  }
  fs::path root, data;
  eng::Resources res;
};

}  // namespace

TEST_F(ResourcesTest, KeysThatCouldLeaveTheDataFolderAreRefused) {
  const char* keys[] = {
      "../secret", "../secret.txt", "Datas/../../secret.txt", "/etc/passwd",         "",
      "..",        "Datas/..",      "Datas\\..\\..\\secret",  "Datas/../Datas/notes"};  // even a ".." that
                                                                                        // stays inside
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(res.LoadText(key));
    EXPECT_FALSE(res.LoadJson(key));
    EXPECT_FALSE(res.ImagePath(key));
    EXPECT_FALSE(res.Exists(key));
    EXPECT_FALSE(res.Resolve(key));
    EXPECT_TRUE(res.ListFolder(key).empty());
    // Taken once after all six calls: the check needs at least one refusal warning per key, and
    // taking the lines leaves none for the next key.
    auto lines = eng::Log::TakeLines();
    EXPECT_TRUE(AnyLineHas(lines, "WARNING: refused")) << (lines.empty() ? "" : lines[0]);
  }
  // The explicit length of 16 keeps the embedded NUL and the "../x" behind it. Built from the
  // pointer alone, the string would end at "Datas/notes", which is a valid key.
  EXPECT_FALSE(res.LoadText(std::string("Datas/notes\0../x", 16)));
  EXPECT_EQ(res.LoadText("Datas/..dots"), "dots are fine");  // ".." only inside a name is harmless
}

TEST_F(ResourcesTest, TextKeysResolveWithOrWithoutExtension) {
  struct Case {
    const char* key;
    const char* want;
  } cases[] = {
      {"Datas/tripleLevel_0", R"({"level": 0})"},
      {"Datas/tripleLevel_0.json", R"({"level": 0})"},
      {"Datas/notes", "notes"},  // the data folder wins over Resources/
      {"Datas/both", "json wins"},
      {"Datas/raw", "no extension"},
      {"Datas/bom", "text"},
      {"UIPrefab/UIHomePageWindow", R"({"name": "home"})"},  // found under Resources/
      {"./Datas/notes", "notes"},
  };
  // Comparing whole optionals makes a key that fails to resolve a plain mismatch, with no access
  // to an empty value.
  for (const Case& c : cases) EXPECT_EQ(res.LoadText(c.key), std::optional<std::string>(c.want)) << c.key;
  EXPECT_EQ(res.LoadJson("UIPrefab/UIHomePageWindow").value().at("name"), "home");
}

TEST_F(ResourcesTest, MissingOrBrokenResourcesAnswerNoneAndWarn) {
  EXPECT_FALSE(res.LoadText("Datas/tripleLevel_9"));
  EXPECT_TRUE(AnyLineHas(eng::Log::TakeLines(), "WARNING: resource not found: Datas/tripleLevel_9"));
  // Logs from this call are swept up by the next TakeLines, which only looks for the image
  // warning.
  EXPECT_FALSE(res.LoadText("Datas"));  // a folder is not a resource
  EXPECT_FALSE(res.ImagePath("Textures/none"));
  EXPECT_TRUE(AnyLineHas(eng::Log::TakeLines(), "WARNING: image not found: Textures/none"));
  EXPECT_FALSE(res.LoadJson("Datas/bad"));
  // Also empties the log, which the check after Exists relies on to show that Exists itself wrote
  // nothing.
  EXPECT_TRUE(AnyLineHas(eng::Log::TakeLines(), "ERROR: resource Datas/bad is not valid JSON"));

  EXPECT_FALSE(res.Exists("Datas/tripleLevel_9"));
  EXPECT_TRUE(eng::Log::TakeLines().empty());  // Exists is a question, not a failure

  eng::Resources none;  // no data folder: nothing resolves against the working folder
  EXPECT_FALSE(none.LoadText("Datas/notes"));
  EXPECT_TRUE(none.ListFolder("Textures").empty());
}

TEST_F(ResourcesTest, ImagesAndFolders) {
  EXPECT_EQ(res.ImagePath("Textures/a"), data / "Textures/a.svg");  // svg before png
  EXPECT_EQ(res.ImagePath("Textures/a.png"), data / "Textures/a.png");
  EXPECT_EQ(res.ImagePath("Textures/d"), data / "Resources/Textures/d.png");
  EXPECT_FALSE(res.ImagePath("Textures/c"));  // text is not an image
  EXPECT_TRUE(res.Exists("Textures/a"));
  EXPECT_TRUE(res.Exists("Datas/both"));

  // Keys come back sorted and without extension, from subfolders and Resources/ too. a.svg and
  // a.png merge into one "Textures/a", while upper.PNG is left out because extensions match by
  // exact case.
  EXPECT_EQ(res.ListFolder("Textures"),
            (std::vector<std::string>{"Textures/a", "Textures/d", "Textures/sub/b"}));
  // A trailing slash must not end up doubled inside the returned keys.
  EXPECT_EQ(res.ListFolder("Textures/"), res.ListFolder("Textures"));
  EXPECT_EQ(res.ListFolder("Textures", {".txt"}), (std::vector<std::string>{"Textures/c"}));
  EXPECT_EQ(res.ListFolder("Textures/sub", {".PNG"}), (std::vector<std::string>{"Textures/sub/upper"}));
  EXPECT_TRUE(res.ListFolder("Nothing").empty());
  // Every listed key loads as an image.
  for (const std::string& key : res.ListFolder("Textures")) EXPECT_TRUE(res.ImagePath(key)) << key;
}

TEST_F(ResourcesTest, AsyncCompletionsRunOnPumpInFilingOrderOnTheCallingThread) {
  std::vector<std::pair<std::string, std::optional<std::string>>> got;
  const std::thread::id main = std::this_thread::get_id();
  bool offThread = false;
  // Each completion owns a copy of its key, because the loop variable is gone by the time the pump
  // runs it.
  for (const char* key : {"Datas/notes", "Datas/missing", "../secret.txt", "Datas/raw", "Datas/both"})
    res.LoadTextAsync(key, [&, key = std::string(key)](std::optional<std::string> text) {
      offThread |= std::this_thread::get_id() != main;
      got.emplace_back(key, std::move(text));
    });
  res.LoadTextAsync("Datas/notes", nullptr);  // no completion wanted: still counted, still fine
  EXPECT_EQ(res.PendingAsync(), 6u);
  res.WaitIdleForTests();
  EXPECT_TRUE(got.empty());  // nothing runs until the frame pumps
  // Five loads with completions plus the one without make 6, although only five results are
  // recorded. Refused and missing keys still complete, with an empty result in their filed place.
  EXPECT_EQ(res.PumpCompletions(), 6u);
  EXPECT_FALSE(offThread);
  EXPECT_EQ(res.PendingAsync(), 0u);
  using P = std::pair<std::string, std::optional<std::string>>;
  EXPECT_EQ(got, (std::vector<P>{{"Datas/notes", "notes"},
                                 {"Datas/missing", std::nullopt},
                                 {"../secret.txt", std::nullopt},
                                 {"Datas/raw", "no extension"},
                                 {"Datas/both", "json wins"}}));
  EXPECT_EQ(res.PumpCompletions(), 0u);
}

TEST_F(ResourcesTest, LoadsFiledByACompletionWaitForTheNextPump) {
  std::vector<std::string> order;
  // The inner completion outlives the outer one, but its reference is to the test's own list,
  // which lasts through both pumps.
  res.LoadTextAsync("Datas/notes", [&](const std::optional<std::string>&) {
    order.push_back("first");
    res.LoadTextAsync("Datas/raw",
                      [&](const std::optional<std::string>& t) { order.push_back(t.value_or("none")); });
  });
  res.WaitIdleForTests();
  // Only the outer load is counted. If the pump also drained loads filed while it runs, a
  // completion that keeps filing new ones could hold up the frame.
  EXPECT_EQ(res.PumpCompletions(), 1u);
  EXPECT_EQ(order, (std::vector<std::string>{"first"}));
  EXPECT_EQ(res.PendingAsync(), 1u);
  res.WaitIdleForTests();
  EXPECT_EQ(res.PumpCompletions(), 1u);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "no extension"}));
}

TEST_F(ResourcesTest, ShutdownDropsUnrunCompletionsAndLaterLoadsStillAnswer) {
  int ran = 0;
  {
    eng::Resources local;
    local.SetDataDir(data);
    // Two hundred loads make it likely that some are still queued or running when the scope
    // closes. The counter is declared outside it, so it can be read after the destructor.
    for (int i = 0; i < 200; ++i)
      local.LoadTextAsync("Datas/notes", [&](const std::optional<std::string>&) { ++ran; });
  }  // destroyed with loads in flight: joins, no completion runs
  EXPECT_EQ(ran, 0);

  res.Shutdown();
  std::optional<std::string> late;
  res.LoadTextAsync("Datas/notes", [&](std::optional<std::string> t) { late = std::move(t); });
  // Even after Shutdown the answer is not delivered inside the call: it still takes a wait and a
  // pump.
  EXPECT_FALSE(late);
  res.WaitIdleForTests();
  EXPECT_EQ(res.PumpCompletions(), 1u);
  EXPECT_EQ(late, "notes");
}
