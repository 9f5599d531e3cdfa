// Text nested far deeper than any real file, through every reader of outside JSON: each refuses it as
// damaged with one log line naming the depth, and goes on with what it does for a bad file. Copying
// or dumping such a value would overflow the stack, so none of them may get as far as building it.
#include <optional>
#include <string>

#include "engine/loop/ReplayFormat.h"
#include "engine/store/SettingsStore.h"
#include "engine/util/Json.h"
#include "foundation/Prefs.h"
#include "test_ads_support.h"

namespace deepjson {
struct Stored {
  int n = 1;
};
TM_JSON_RECORD(Stored, n)
}  // namespace deepjson

namespace adstest {
namespace {

std::string Nested(const std::string& open, const std::string& close, int levels) {
  std::string s;
  s.reserve((open.size() + close.size()) * static_cast<std::size_t>(levels));
  for (int i = 0; i < levels; ++i) s += open;
  for (int i = 0; i < levels; ++i) s += close;
  return s;
}

bool LoggedDepthRefusal(const std::vector<std::string>& lines) {
  for (const auto& l : lines)
    if (l.find("nested deeper than 64 levels") != std::string::npos) return true;
  return false;
}

class DeepJsonTest : public AdsFixture {};

TEST_F(DeepJsonTest, EveryReaderRefusesDeepTextAsDamaged) {
  struct Input {
    const char* name;
    std::string value;  // one JSON value, put where each reader expects its record's values
  };
  const Input inputs[] = {
      {"100000 arrays", Nested("[", "]", 100000)},
      {"100000 objects", Nested("{\"a\":", "}", 100000)},
      {"one level past the limit", Nested("[", "]", 65)},
  };
  struct Reader {
    const char* name;
    // Feeds value to the reader; true when it went on as with a damaged file.
    bool (*readsAsDamaged)(const std::string& value);
  };
  const Reader readers[] = {
      {"remote config text",
       [](const std::string& v) {
         gametest::WriteFile(eng::Paths::ConfigHome() / "remote-config.json",
                             R"({"wangzhuankaiqi":"1","deep":)" + v + "}");
         GameLauncher::logReportingUtil = std::make_shared<ReportConditions>();
         GameContext::GetOrCreate();
         TrackerManager::GetOrCreate()->remoteConfigManager->Init();
         Seconds(1.5);
         return sdk::RemoteConfig::DefaultInstance().GetValue("wangzhuankaiqi").StringValue() != "1";
       }},
      {"attribution file",
       [](const std::string& v) {
         gametest::WriteFile(eng::Paths::ConfigHome() / "attribution.json",
                             R"({"ad_network":"google","deep":)" + v + "}");
         auto& a = sdk::Attribution::GetInstance("0123456789ABCDEFGHIJKLMNOPQRSTUV");
         a.Connect();
         a.OptIn();
         std::string network;
         a.GetAttributionInfo([&](const sdk::Attribution::Data& d) { network = d.at("ad_network"); });
         Seconds(2.0);
         return network == "organic";
       }},
      {"replay file",
       [](const std::string& v) {
         std::string why;
         auto r = eng::ReplayFile::Parse(
             R"({"format":"tilemerge-replay","files":{"attribution.json":)" + v + "}}", &why);
         return !r && why.find("nested deeper") != std::string::npos;
       }},
      {"driver line",
       [](const std::string& v) {
         auto a = Drive(R"({"cmd":"set","what":"attribution","value":)" + v + "}");
         return a["ok"] == false && a["error"].get<std::string>().find("malformed JSON") != std::string::npos;
       }},
      {"settings store value",
       [](const std::string& v) {
         eng::SettingsStore::Get().SetString("deepRecord", R"({"n":2,"deep":)" + v + "}");
         PrefJson<deepjson::Stored> pref("deepRecord", std::make_shared<deepjson::Stored>());
         const bool fellBack = pref.Get()->n == 1;
         return fellBack && eng::SettingsStore::Get().HasKey("deepRecord.corrupt");
       }},
  };
  for (const auto& in : inputs)
    for (const auto& r : readers) {
      SCOPED_TRACE(std::string(r.name) + " fed " + in.name);
      Clean();
      eng::Log::TakeLines();
      EXPECT_TRUE(r.readsAsDamaged(in.value));
      EXPECT_TRUE(LoggedDepthRefusal(eng::Log::TakeLines()));
    }
}

}  // namespace
}  // namespace adstest
