// The files the services read from the profile, each replaced by what a broken or hostile disk
// leaves there: the game goes on, logs what it found and treats the file as missing or damaged.
// A reader that blocked on a FIFO or read /dev/zero without end would stop the process; the alarm
// around each case turns that into a failure instead of a suite that never ends.
#include <sys/stat.h>
#include <unistd.h>

#include "test_ads_support.h"

namespace adstest {
namespace {

enum class Thing { LinkLoop, Fifo, DevZero, Folder, Large, Unsearchable };

struct Row {
  const char* name;
  Thing thing;
};

const Row kRows[] = {
    {"a link to itself", Thing::LinkLoop},   {"a FIFO", Thing::Fifo},
    {"a link to /dev/zero", Thing::DevZero}, {"a folder", Thing::Folder},
    {"a file of 2 MiB", Thing::Large},       {"an unsearchable folder", Thing::Unsearchable},
};

void Put(const fs::path& file, Thing thing) {
  std::error_code ec;
  fs::permissions(file.parent_path(), fs::perms::owner_all, ec);
  fs::remove_all(file, ec);
  fs::create_directories(file.parent_path());
  switch (thing) {
    case Thing::LinkLoop:
      fs::create_symlink(file.filename(), file);
      break;
    case Thing::Fifo:
      ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
      break;
    case Thing::DevZero:
      fs::create_symlink("/dev/zero", file);
      break;
    case Thing::Folder:
      fs::create_directories(file / "inside");
      break;
    case Thing::Large:
      std::ofstream(file) << "{\"a\":\"" << std::string(2u << 20, 'x') << "\"}";
      break;
    case Thing::Unsearchable:
      std::ofstream(file) << R"({"wangzhuankaiqi":"1","ad_network":"facebook"})";
      fs::permissions(file.parent_path(), fs::perms::none);
      break;
  }
}

class HostileProfile : public AdsFixture {
 protected:
  void TearDown() override {
    ::alarm(0);
    std::error_code ec;
    for (const fs::path& dir : {eng::Paths::ConfigHome(), eng::Paths::StateHome()})
      fs::permissions(dir, fs::perms::owner_all, ec);
    AdsFixture::TearDown();
  }
  // False (and the case skipped) where the row cannot be made: root searches every folder.
  bool Makeable(const Row& row) { return !(row.thing == Thing::Unsearchable && ::geteuid() == 0); }
  static bool LoggedPart(const std::string& part) {
    for (const std::string& l : eng::Log::Lines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
};

TEST_F(HostileProfile, TheRemoteConfigReadsAsAFailedFetch) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    if (!Makeable(row)) continue;
    Clean();
    Put(sdk::RemoteConfig::File(), row.thing);
    ::alarm(20);
    bool done = false;
    sdk::Task task;
    sdk::RemoteConfig::DefaultInstance().FetchAsync(0, [&](const sdk::Task& t) {
      done = true;
      task = t;
    });
    Seconds(2);
    ::alarm(0);
    ASSERT_TRUE(done);
    EXPECT_TRUE(task.IsFaulted);
    EXPECT_NE(task.error.find("remote-config.json"), std::string::npos) << task.error;
  }
}

TEST_F(HostileProfile, TheAttributionReadsAsOrganic) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    if (!Makeable(row)) continue;
    Clean();
    eng::Log::TakeLines();
    Put(sdk::Attribution::File(), row.thing);
    ::alarm(20);
    sdk::Attribution& a = sdk::Attribution::GetInstance(std::string(32, 'A'));
    a.Connect();
    sdk::Attribution::Data got;
    a.GetAttributionInfo([&](const sdk::Attribution::Data& d) { got = d; });
    Seconds(3);
    ::alarm(0);
    EXPECT_EQ(got, (sdk::Attribution::Data{{"ad_network", "organic"}}));
    EXPECT_TRUE(LoggedPart("attribution.json")) << "the file and what stood there are logged";
  }
}

TEST_F(HostileProfile, AnalyticsKeepsItsEventsInMemory) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    if (!Makeable(row) || row.thing == Thing::Large) continue;  // appending to a large file is fine
    Clean();
    eng::Log::TakeLines();
    Put(sdk::Analytics::File(), row.thing);
    ::alarm(20);
    sdk::Analytics::Get().LogEvent("hostile_probe");
    ::alarm(0);
    EXPECT_EQ(EventNames(), std::vector<std::string>{"hostile_probe"});
    EXPECT_TRUE(LoggedPart("events are kept in memory only"));
  }
}

}  // namespace
}  // namespace adstest
