/*
 * Keeps rule tables and the matching records in memory and in the settings store, and answers
 * whether a named event passes them. The constructor loads or builds each table; the Add methods
 * change one record and store it at once. CanReport only reads memory, so it never uses up an
 * allowance: whoever sends the event must call AddReportCount afterwards. Names link the tables,
 * and one name may stand in several, in which case it has to pass each of those rules.
 */
#include "app/ReportConditions.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/store/SettingsStore.h"
#include "engine/util/DateTime.h"
#include "engine/util/Json.h"
#include "engine/util/Log.h"

namespace {

constexpr std::int64_t kDay = 86400;

// The constructor gives each of these names a limit of 1, so one counted send closes it for good.
const char* const kCountLimited[] = {"three_days01",      "three_days02",        "three_days03",
                                     "first_day20minute", "first_day20ad_ecpm2", "second_stay",
                                     "three_stay",        "seven_stay",          "d0_banner_1_mins5"};
// A name may also stand in another list: "first_day20minute" has both this day window and a count
// limit, and either one can refuse it.
const char* const kFirstDay[] = {"mins_5_d0",          "ClassicTripleTileComplete_d0",
                                 "mins_1_d0",          "ClassicType",
                                 "ActivityType",       "SpeedModeType",
                                 "first_day20minute",  "ClassicComposite_d0",
                                 "first_day20ad_ecpm2"};
const char* const kThreeDays[] = {"three_days01", "three_days02", "three_days03"};
const char* const kSevenDays[] = {"20ads_d7", "mins_5_d7", "mystery_mins_1_d7", "classic_mins_1_d7",
                                  "mins_1_d7"};
// Used both to seed the ad counters and to turn stored names back into types; a type left out here
// would get no counter.
const AdType kAdTypes[] = {AdType::Banner, AdType::Interstitial, AdType::Rewarded, AdType::Null};

// The stored table under key, or none when the key is absent or empty (the caller then builds it).
// A table that does not parse is logged, answers an empty object and is left as stored.
std::optional<nlohmann::json> StoredTable(const char* key) {
  auto& store = eng::SettingsStore::Get();
  const std::string text = store.GetString(key, "");
  if (text.empty()) return std::nullopt;
  bool ok = false;
  std::string error;
  nlohmann::json j = eng::ParseOrNull(text, &ok, &error);
  if (!ok) {
    eng::Log::Errorf("report conditions: the stored {0} does not parse ({1}); it reads as empty", key, error);
    return nlohmann::json::object();
  }
  return j;
}

void Store(const char* key, const nlohmann::json& j) { eng::SettingsStore::Get().SetString(key, j.dump()); }

// A stored number as a T; one beyond T's range is held at its end (a count past int's range has been
// reached, it must not wrap into a small one). False when it is no number of T's kind.
template <class T>
bool ReadNumber(const nlohmann::json& v, T* out) {
  using Limits = std::numeric_limits<T>;
  // Clamping happens in double, before the cast: 1e39 becomes the largest float, where casting it
  // directly would be undefined.
  if constexpr (std::is_floating_point_v<T>) {
    if (!v.is_number()) return false;
    *out = static_cast<T>(std::clamp(v.get<double>(), double{Limits::lowest()}, double{Limits::max()}));
  } else if (v.is_number_unsigned()) {
    *out = static_cast<T>(std::min<std::uint64_t>(v.get<std::uint64_t>(), Limits::max()));
  } else if (v.is_number_integer()) {
    *out = static_cast<T>(std::clamp<std::int64_t>(v.get<std::int64_t>(), Limits::min(), Limits::max()));
  } else {
    // Reached by texts, booleans and, for an integer T, numbers written with a fraction: 1.0 is
    // refused as an int.
    return false;
  }
  return true;
}

// A count that stops at int's end rather than wrapping into the negative.
int AddCapped(int count, int n) {
  // Summed in 64 bits, since INT_MAX + 1 would overflow an int; here it is held at INT_MAX.
  const std::int64_t sum = std::int64_t{count} + n;
  return static_cast<int>(std::clamp<std::int64_t>(sum, INT_MIN, INT_MAX));
}

// Reads a name -> value table entry by entry; an entry of the wrong kind is logged and skipped.
template <class T>
std::map<std::string, T> ReadMap(const char* key, const nlohmann::json& j) {
  // One bad entry costs only itself. The name is then absent from the map, which for a rule table
  // means that this rule no longer applies to it.
  std::map<std::string, T> out;
  if (!j.is_object()) {
    eng::Log::Errorf("report conditions: the stored {0} is not an object; it reads as empty", key);
    return out;
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    T value{};
    if (!ReadNumber(*it, &value)) {
      eng::Log::Errorf("report conditions: {0}.{1} is not a number; skipped", key, it.key());
      continue;
    }
    out[it.key()] = value;
  }
  return out;
}

// Loads the table under key into field, or builds it, stores it and uses it.
template <class Field, class Build, class Read, class Write>
void LoadOrCreate(const char* key, Field& field, Build build, Read read, Write write) {
  // A table that does not parse arrives as an empty object and not as none, so it goes through
  // read, and the build and Store below are skipped.
  if (auto j = StoredTable(key)) {
    field = read(*j);
    return;
  }
  // Runs on the first launch, or whenever the setting is missing; the built table is stored at
  // once so that later launches keep the same times and limits.
  field = build();
  Store(key, write(field));
}

template <class T>
nlohmann::json WriteMap(const std::map<std::string, T>& m) {
  nlohmann::json j = nlohmann::json::object();
  for (auto& [k, v] : m) j[k] = v;
  return j;
}

// A record table with a zero for every key of a rule table.
template <class V, class K>
std::map<std::string, V> ZeroFor(const std::map<std::string, K>& rules) {
  // The keys matter as much as the zeros: the Add methods ignore a name that has no entry.
  std::map<std::string, V> m;
  for (auto& entry : rules) m[entry.first] = V{};
  return m;
}

// Keyed by the type's name and not its number, so the stored counts do not depend on the order of
// the enum.
nlohmann::json WriteAdCounts(const std::map<AdType, int>& m) {
  nlohmann::json j = nlohmann::json::object();
  for (auto& [t, n] : m) j[ReportConditions::AdTypeName(t)] = n;
  return j;
}

}  // namespace

// These texts are also the keys of the stored ad counts. Changing one makes entries saved under
// the old text load as unknown and be skipped.
const char* ReportConditions::AdTypeName(AdType t) {
  switch (t) {
    case AdType::Banner:
      return "Banner";
    case AdType::Interstitial:
      return "Interstitial";
    case AdType::Rewarded:
      return "Rewarded";
    case AdType::Null:
      return "Null";
  }
  return "Null";
}

std::int64_t ReportConditions::ConvertDateTimeStamp() { return eng::DateTime::NowUtcSeconds(); }

ReportConditions::ReportConditions() {
  // Read once, so that all windows built in this run share one origin. Tables already stored keep
  // the times they were created with.
  const std::int64_t T = ConvertDateTimeStamp();

  LoadOrCreate(
      kFaceBookTermTime, faceBookTermTime,
      [T] {
        // With T = 1000000 the first-day names end at 1086400, the three-day names at 1259200 and
        // the seven-day names at 1604800. Names in none of the three lists get no end time.
        std::map<std::string, std::int64_t> m;
        for (const char* n : kFirstDay) m[n] = T + kDay;
        for (const char* n : kThreeDays) m[n] = T + 3 * kDay;
        for (const char* n : kSevenDays) m[n] = T + 7 * kDay;
        return m;
      },
      [](const nlohmann::json& j) { return ReadMap<std::int64_t>(kFaceBookTermTime, j); },
      WriteMap<std::int64_t>);

  // Has to be loaded before the event counters, which take their names from this table when they
  // are first built.
  LoadOrCreate(
      kReportCountConditions, reportCountConditions,
      [] {
        std::map<std::string, int> m;
        for (const char* n : kCountLimited) m[n] = 1;
        return m;
      },
      [](const nlohmann::json& j) { return ReadMap<int>(kReportCountConditions, j); }, WriteMap<int>);

  LoadOrCreate(
      kReportPriceConditions, reportPriceConditions,
      [] {
        // Two meanings share this table: for "first_day20ad_ecpm2" the number is compared with the
        // eCPM sum divided by 20, for the others with the revenue gathered through AddPrice. It
        // must be loaded before the price records, which copy its names.
        return std::map<std::string, float>{{"first_day20ad_ecpm2", 2.0f},
                                            {"three_days01", 0.1f},
                                            {"three_days02", 0.2f},
                                            {"three_days03", 0.3f}};
      },
      [](const nlohmann::json& j) { return ReadMap<float>(kReportPriceConditions, j); }, WriteMap<float>);

  LoadOrCreate(
      kReportCountAdConditions, reportCountAdConditions,
      [] {
        return std::map<std::string, int>{{"first_day20ad_ecpm2", 20}};
      },
      [](const nlohmann::json& j) { return ReadMap<int>(kReportCountAdConditions, j); }, WriteMap<int>);

  LoadOrCreate(
      kReportRetainedConditions, reportRetainedConditions,
      [T] {
        // Counted in days from T, the windows are 1 to 2, 3 to 6 and 7 to 30. The gaps are closed:
        // at T + 2.5 days neither "second_stay" nor "three_stay" may be sent.
        return std::map<std::string, std::pair<std::int64_t, std::int64_t>>{
            {"second_stay", {T + kDay, T + 2 * kDay}},
            {"three_stay", {T + 3 * kDay, T + 6 * kDay}},
            {"seven_stay", {T + 7 * kDay, T + 30 * kDay}}};
      },
      [](const nlohmann::json& j) {
        std::map<std::string, std::pair<std::int64_t, std::int64_t>> m;
        if (!j.is_object()) {
          eng::Log::Errorf("report conditions: the stored {0} is not an object; it reads as empty",
                           kReportRetainedConditions);
          return m;
        }
        for (auto it = j.begin(); it != j.end(); ++it) {
          std::int64_t from = 0, to = 0;
          // The order of the tests matters: the two elements are read only once the entry is known
          // to be an array of exactly two.
          if (!it->is_array() || it->size() != 2 || !ReadNumber((*it)[0], &from) ||
              !ReadNumber((*it)[1], &to)) {
            eng::Log::Errorf("report conditions: {0}.{1} is not [from, to]; skipped",
                             kReportRetainedConditions, it.key());
            continue;
          }
          m[it.key()] = {from, to};
        }
        return m;
      },
      [](const auto& m) {
        nlohmann::json j = nlohmann::json::object();
        for (auto& [k, v] : m) j[k] = nlohmann::json::array({v.first, v.second});
        return j;
      });

  // The counters start from the limits' names as they stand now.
  LoadOrCreate(
      kRecordReportEventCount, recordReportEventCount, [this] { return ZeroFor<int>(reportCountConditions); },
      [](const nlohmann::json& j) { return ReadMap<int>(kRecordReportEventCount, j); }, WriteMap<int>);

  LoadOrCreate(
      kRecordAdShowCount, recordAdShowCount,
      [] {
        std::map<AdType, int> m;
        for (AdType t : kAdTypes) m[t] = 0;
        return m;
      },
      [](const nlohmann::json& j) {
        // A type whose entry is missing or skipped gets no zero here, and AddAdShowCount then
        // ignores that type.
        std::map<AdType, int> m;
        for (auto& [name, n] : ReadMap<int>(kRecordAdShowCount, j)) {
          bool known = false;
          for (AdType t : kAdTypes)
            if (name == AdTypeName(t)) m[t] = n, known = true;
          if (!known)
            eng::Log::Errorf("report conditions: {0}.{1} is no ad type; skipped", kRecordAdShowCount, name);
        }
        return m;
      },
      WriteAdCounts);

  LoadOrCreate(
      kRecordAdShowEcpm, recordAdShowEcpm, [] { return std::vector<float>{}; },
      [](const nlohmann::json& j) {
        std::vector<float> v;
        if (!j.is_array()) {
          // Text that does not parse ends up here too, because StoredTable answers an object for
          // it, and an object is not a list.
          eng::Log::Errorf("report conditions: the stored {0} is not a list; it becomes an empty one",
                           kRecordAdShowEcpm);
          Store(kRecordAdShowEcpm, nlohmann::json::array());
          return v;
        }
        for (auto& x : j)
          if (float e = 0; ReadNumber(x, &e)) v.push_back(e);
        return v;
      },
      [](const std::vector<float>& v) { return nlohmann::json(v); });

  LoadOrCreate(
      kRecordReportPriceConditions, recordReportPriceConditions,
      [this] { return ZeroFor<float>(reportPriceConditions); },
      [](const nlohmann::json& j) { return ReadMap<float>(kRecordReportPriceConditions, j); },
      WriteMap<float>);
}

// Each rule concerns only the names in its table, and the first one that fails refuses the event.
// A name found in no table is allowed. The retention window comes last and gives the answer
// itself, so a rule added after it would not be reached by names that have a window.
bool ReportConditions::CanReport(const std::string& name) const {
  const std::int64_t now = ConvertDateTimeStamp();
  // 1. Day window.
  if (auto it = faceBookTermTime.find(name); it != faceBookTermTime.end() && now >= it->second) return false;
  // 2. Count limit.
  if (auto limit = reportCountConditions.find(name); limit != reportCountConditions.end())
    if (auto count = recordReportEventCount.find(name);
        count != recordReportEventCount.end() && count->second >= limit->second)
      return false;
  // 3. Revenue.
  if (auto threshold = reportPriceConditions.find(name); threshold != reportPriceConditions.end()) {
    // Stays 0 when the name has no price record, which is below each of the first-launch
    // thresholds, so the event is refused.
    float reached = 0.f;
    if (name == "first_day20ad_ecpm2") {
      for (float e : recordAdShowEcpm) reached += e;
      // Five shows at 8.0 sum to 40 and give 2.0, the same as twenty shows at 2.0. The ad count
      // rule below still asks for 20 shows.
      reached /= 20.f;  // always 20, whatever the list's length
    } else if (auto r = recordReportPriceConditions.find(name); r != recordReportPriceConditions.end()) {
      reached = r->second;
    }
    if (reached < threshold->second) return false;
  }
  // 4. Ad count.
  if (auto limit = reportCountAdConditions.find(name); limit != reportCountAdConditions.end()) {
    // Banners are left out for "first_day20ad_ecpm2": 19 rewarded shows and 50 banners count as
    // 19, one short of 20. The 64-bit sum has room for several counters held at INT_MAX.
    std::int64_t shown = 0;
    for (auto& [type, n] : recordAdShowCount)
      if (name != "first_day20ad_ecpm2" || type != AdType::Banner) shown += n;
    if (shown < limit->second) return false;
  }
  // 5. Retention window.
  if (auto w = reportRetainedConditions.find(name); w != reportRetainedConditions.end())
    return w->second.first <= now && now <= w->second.second;
  return true;
}

// Names without a counter are ignored, so events that have no count limit leave no trace here.
void ReportConditions::AddReportCount(const std::string& name, int n) {
  auto it = recordReportEventCount.find(name);
  if (it == recordReportEventCount.end()) return;
  it->second = AddCapped(it->second, n);
  Store(kRecordReportEventCount, WriteMap(recordReportEventCount));
}

// A single counter per type serves all events; CanReport adds the types up for the name it is
// asked about.
void ReportConditions::AddAdShowCount(AdType adType, int n) {
  auto it = recordAdShowCount.find(adType);
  if (it == recordAdShowCount.end()) return;
  it->second = AddCapped(it->second, n);
  Store(kRecordAdShowCount, WriteAdCounts(recordAdShowCount));
}

// Adds to a running total that carries over between launches. For "three_days01", with a threshold
// of 0.1, one value of 0.0625 is not enough, while two make 0.125 and pass.
void ReportConditions::AddPrice(const std::string& name, float value) {
  auto it = recordReportPriceConditions.find(name);
  if (it == recordReportPriceConditions.end()) return;
  it->second += value;
  Store(kRecordReportPriceConditions, WriteMap(recordReportPriceConditions));
}

// Keeps the single values and stores the whole list again, so shows from earlier launches stay in
// the sum CanReport takes.
void ReportConditions::AddAdEcpm(float value) {
  recordAdShowEcpm.push_back(value);
  Store(kRecordAdShowEcpm, nlohmann::json(recordAdShowEcpm));
}
