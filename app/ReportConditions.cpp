/*
 * Decides whether a named event may be reported, by comparing tables of limits with tables of what
 * has happened so far. The constructor reads each table from the settings store or, when none is
 * stored, builds the defaults and stores them, which fixes the time windows to that moment.
 * CanReport only reads the tables; the Add methods advance the records and write them back at
 * once, so the answers carry over to later runs. New records take their names from the limits, so
 * the limits have to be loaded first.
 */
#include "app/ReportConditions.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <type_traits>
#include <utility>

#include "engine/store/SettingsStore.h"
#include "engine/util/DateTime.h"
#include "engine/util/Json.h"
#include "engine/util/Log.h"

namespace {

// In seconds, the unit of the time stamps it is added to.
constexpr std::int64_t kDay = 86400;

// A call of a lambda the caller keeps alive, without std::function's copy, manager and type name:
// what lets one reader serve every table without a copy of it per table.
template <class Sig>
class CallRef;
template <class R, class... A>
class CallRef<R(A...)> {
 public:
  // The condition keeps this template from taking a CallRef itself: copying a non-const one would
  // otherwise pick it over the copy constructor and yield a reference to the reference.
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, CallRef>>>
  CallRef(F&& f)  // NOLINT(google-explicit-constructor): passed as a lambda, as std::function would be
      : fn_(static_cast<void*>(&f)), call_([](void* fn, A... a) -> R {
          // The captureless lambda is the one place that still knows the callable's type, so it
          // can turn the untyped pointer back before calling.
          return (*static_cast<std::remove_reference_t<F>*>(fn))(std::forward<A>(a)...);
        }) {}
  R operator()(A... a) const { return call_(fn_, std::forward<A>(a)...); }

 private:
  void* fn_;
  R (*call_)(void*, A...);
};

// Events that a new installation may report once; the constructor gives each a limit of 1.
const char* const kCountLimited[] = {"three_days01",      "three_days02",        "three_days03",
                                     "first_day20minute", "first_day20ad_ecpm2", "second_stay",
                                     "three_stay",        "seven_stay",          "d0_banner_1_mins5"};
const char* const kFirstDay[] = {"mins_5_d0",          "ClassicTripleTileComplete_d0",
                                 "mins_1_d0",          "ClassicType",
                                 "ActivityType",       "SpeedModeType",
                                 "first_day20minute",  "ClassicComposite_d0",
                                 "first_day20ad_ecpm2"};
const char* const kThreeDays[] = {"three_days01", "three_days02", "three_days03"};
const char* const kSevenDays[] = {"20ads_d7", "mins_5_d7", "mystery_mins_1_d7", "classic_mins_1_d7",
                                  "mins_1_d7"};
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

// A stored whole number held in [lo, hi] (a count past int's range has been reached, it must not wrap
// into a small one). False when it is no whole number.
bool ReadInteger(const nlohmann::json& v, std::int64_t lo, std::int64_t hi, std::int64_t* out) {
  // Tested first because the library also counts unsigned values as integers, and one above the
  // signed range would turn negative if read as signed. With int's range, 3000000000 is held at
  // 2147483647. The low end needs no test here, as the callers pass a negative one.
  if (v.is_number_unsigned()) {
    *out = static_cast<std::int64_t>(
        std::min<std::uint64_t>(v.get<std::uint64_t>(), static_cast<std::uint64_t>(hi)));
  } else if (v.is_number_integer()) {
    *out = std::clamp<std::int64_t>(v.get<std::int64_t>(), lo, hi);
  } else {
    return false;
  }
  return true;
}

// A stored number as a float, held at float's ends. False when it is no number.
bool ReadFloat(const nlohmann::json& v, float* out) {
  using Limits = std::numeric_limits<float>;
  // The number is held to float's range while still a double, since converting one outside it is
  // undefined; 1e300 becomes the largest float.
  if (!v.is_number()) return false;
  *out = static_cast<float>(std::clamp(v.get<double>(), double{Limits::lowest()}, double{Limits::max()}));
  return true;
}

// A count that stops at int's end rather than wrapping into the negative.
int AddCapped(int count, int n) {
  // Added in 64 bits, where two ints cannot overflow, and only then cut back: the largest int plus
  // 1 stays the largest int.
  const std::int64_t sum = std::int64_t{count} + n;
  return static_cast<int>(std::clamp<std::int64_t>(sum, INT_MIN, INT_MAX));
}

// Takes one entry of a name -> value table into the table being read; false when the value is not
// of the table's kind.
using TakeEntry = CallRef<bool(const std::string& name, const nlohmann::json& value)>;

// The one reader of every name -> value table: entry by entry, an entry take refuses is logged as not
// being `kind` and skipped.
void ReadEntries(const char* key, const nlohmann::json& j, const char* kind, TakeEntry take) {
  if (!j.is_object()) {
    eng::Log::Errorf("report conditions: the stored {0} is not an object; it reads as empty", key);
    return;
  }
  for (auto it = j.begin(); it != j.end(); ++it)
    if (!take(it.key(), *it))
      eng::Log::Errorf("report conditions: {0}.{1} is not {2}; skipped", key, it.key(), kind);
}

void ReadInts(const char* key, const nlohmann::json& j, std::map<std::string, int>& m) {
  // Cleared first, so the stored table replaces the field. A refused entry leaves its name out
  // altogether, and for a limit that means the rule no longer applies to that event.
  m.clear();
  ReadEntries(key, j, "a number", [&m](const std::string& name, const nlohmann::json& v) {
    std::int64_t n = 0;
    if (!ReadInteger(v, INT_MIN, INT_MAX, &n)) return false;
    m[name] = static_cast<int>(n);
    return true;
  });
}

void ReadFloats(const char* key, const nlohmann::json& j, std::map<std::string, float>& m) {
  m.clear();
  ReadEntries(key, j, "a number", [&m](const std::string& name, const nlohmann::json& v) {
    float x = 0.f;
    if (!ReadFloat(v, &x)) return false;
    m[name] = x;
    return true;
  });
}

// Reads the table stored under key with read or, when none is stored, has create fill the field and
// answer what to store for it.
void LoadOrCreate(const char* key, CallRef<void(const nlohmann::json&)> read,
                  CallRef<nlohmann::json()> create) {
  // A table that is stored but does not parse comes back as an empty object and so goes to read,
  // not to create: the defaults are built only when the key is absent or empty.
  if (auto j = StoredTable(key)) {
    read(*j);
    return;
  }
  // Stored at once, so the next start reads the same table. For the time windows this is what
  // keeps them counted from the first run instead of moving with each launch.
  Store(key, create());
}

template <class T>
nlohmann::json WriteMap(const std::map<std::string, T>& m) {
  nlohmann::json j = nlohmann::json::object();
  for (auto& [k, v] : m) j[k] = v;
  return j;
}

nlohmann::json WriteAdCounts(const std::map<AdType, int>& m) {
  // The keys are the type names rather than the enum's numbers, so renumbering the enum leaves
  // stored counts readable.
  nlohmann::json j = nlohmann::json::object();
  for (auto& [t, n] : m) j[ReportConditions::AdTypeName(t)] = n;
  return j;
}

}  // namespace

// These names are also the keys of the stored ad counts. If one is changed, the count kept under
// the old name is skipped as no ad type at the next start.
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
  // Reached only by a value outside the enum, for instance one cast from a number.
  return "Null";
}

std::int64_t ReportConditions::ConvertDateTimeStamp() { return eng::DateTime::NowUtcSeconds(); }

ReportConditions::ReportConditions() {
  // Taken once, so that the deadlines and the retention windows built below start from the same
  // second.
  const std::int64_t T = ConvertDateTimeStamp();
  using Json = nlohmann::json;

  LoadOrCreate(
      kFaceBookTermTime,
      [this](const Json& j) {
        auto& m = faceBookTermTime;
        m.clear();
        ReadEntries(kFaceBookTermTime, j, "a number", [&m](const std::string& name, const Json& v) {
          std::int64_t t = 0;
          if (!ReadInteger(v, INT64_MIN, INT64_MAX, &t)) return false;
          m[name] = t;
          return true;
        });
      },
      [this, T] {
        auto& m = faceBookTermTime;
        // Each name gets the moment its reporting ends. If T were 1000000, the first-day names
        // would end at 1086400, the three-day names at 1259200 and the seven-day names at 1604800.
        for (const char* n : kFirstDay) m[n] = T + kDay;
        for (const char* n : kThreeDays) m[n] = T + 3 * kDay;
        for (const char* n : kSevenDays) m[n] = T + 7 * kDay;
        return WriteMap(m);
      });

  LoadOrCreate(
      kReportCountConditions,
      [this](const Json& j) { ReadInts(kReportCountConditions, j, reportCountConditions); },
      [this] {
        for (const char* n : kCountLimited) reportCountConditions[n] = 1;
        return WriteMap(reportCountConditions);
      });

  LoadOrCreate(
      kReportPriceConditions,
      [this](const Json& j) { ReadFloats(kReportPriceConditions, j, reportPriceConditions); },
      [this] {
        // Three of these are compared with the sum AddPrice keeps under the same name;
        // "first_day20ad_ecpm2" is compared with a figure CanReport works out from the ecpm list.
        reportPriceConditions = {{"first_day20ad_ecpm2", 2.0f},
                                 {"three_days01", 0.1f},
                                 {"three_days02", 0.2f},
                                 {"three_days03", 0.3f}};
        return WriteMap(reportPriceConditions);
      });

  LoadOrCreate(
      kReportCountAdConditions,
      [this](const Json& j) { ReadInts(kReportCountAdConditions, j, reportCountAdConditions); },
      [this] {
        // CanReport divides the ecpm sum by a 20 of its own, so a change made here does not reach
        // that division.
        reportCountAdConditions = {{"first_day20ad_ecpm2", 20}};
        return WriteMap(reportCountAdConditions);
      });

  LoadOrCreate(
      kReportRetainedConditions,
      [this](const Json& j) {
        auto& m = reportRetainedConditions;
        m.clear();
        ReadEntries(kReportRetainedConditions, j, "[from, to]", [&m](const std::string& name, const Json& v) {
          std::int64_t from = 0, to = 0;
          if (!v.is_array() || v.size() != 2 || !ReadInteger(v[0], INT64_MIN, INT64_MAX, &from) ||
              !ReadInteger(v[1], INT64_MIN, INT64_MAX, &to))
            return false;
          m[name] = {from, to};
          return true;
        });
      },
      [this, T] {
        // The windows leave gaps: none is open between day 2 and day 3, or between day 6 and day
        // 7, so these names are refused then.
        reportRetainedConditions = {{"second_stay", {T + kDay, T + 2 * kDay}},
                                    {"three_stay", {T + 3 * kDay, T + 6 * kDay}},
                                    {"seven_stay", {T + 7 * kDay, T + 30 * kDay}}};
        Json j = Json::object();
        for (auto& [k, v] : reportRetainedConditions) j[k] = Json::array({v.first, v.second});
        return j;
      });

  // The counters start from the limits' names as they stand now.
  LoadOrCreate(
      kRecordReportEventCount,
      [this](const Json& j) { ReadInts(kRecordReportEventCount, j, recordReportEventCount); },
      [this] {
        // Relies on reportCountConditions being filled above. A limited name without a counter
        // would pass the count rule however often it was reported.
        for (auto& entry : reportCountConditions) recordReportEventCount[entry.first] = 0;
        return WriteMap(recordReportEventCount);
      });

  LoadOrCreate(
      kRecordAdShowCount,
      [this](const Json& j) {
        // Read by name first, which reuses the handling of bad numbers in ReadInts; the names are
        // then matched to types, and one that fits none is logged and dropped.
        std::map<std::string, int> byName;
        ReadInts(kRecordAdShowCount, j, byName);
        recordAdShowCount.clear();
        for (auto& [name, n] : byName) {
          bool known = false;
          for (AdType t : kAdTypes)
            if (name == AdTypeName(t)) recordAdShowCount[t] = n, known = true;
          if (!known)
            eng::Log::Errorf("report conditions: {0}.{1} is no ad type; skipped", kRecordAdShowCount, name);
        }
      },
      [this] {
        for (AdType t : kAdTypes) recordAdShowCount[t] = 0;
        return WriteAdCounts(recordAdShowCount);
      });

  LoadOrCreate(
      kRecordAdShowEcpm,
      [this](const Json& j) {
        recordAdShowEcpm.clear();
        if (!j.is_array()) {
          eng::Log::Errorf("report conditions: the stored {0} is not a list; it becomes an empty one",
                           kRecordAdShowEcpm);
          // Text that does not parse also arrives here, because StoredTable answers it with an
          // object, so for this table the stored text is replaced by an empty list.
          Store(kRecordAdShowEcpm, Json::array());
          return;
        }
        for (auto& x : j)
          if (float e = 0; ReadFloat(x, &e)) recordAdShowEcpm.push_back(e);
      },
      [this] { return Json(recordAdShowEcpm); });

  LoadOrCreate(
      kRecordReportPriceConditions,
      [this](const Json& j) { ReadFloats(kRecordReportPriceConditions, j, recordReportPriceConditions); },
      [this] {
        // Starts a sum for each name with a price threshold, at 0. AddPrice adds only to names
        // present here.
        for (auto& entry : reportPriceConditions) recordReportPriceConditions[entry.first] = 0.f;
        return WriteMap(recordReportPriceConditions);
      });
}

// Takes the event through up to five rules, each applying only when the name is in that rule's
// table; a name in none of them passes. The answer records nothing, so a count limit takes effect
// only through AddReportCount. "first_day20ad_ecpm2" meets four: within the first day, not yet
// counted, the ecpm figure at 2 or more, and 20 ads shown.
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
    // Stays 0 when no sum is recorded for the name, which refuses the event under a threshold
    // above 0.
    float reached = 0.f;
    if (name == "first_day20ad_ecpm2") {
      for (float e : recordAdShowEcpm) reached += e;
      // The result is a true average only with 20 entries: ten of 5 give 50 / 20 = 2.5 and reach
      // the threshold of 2, while twenty of 1.9 give 1.9 and do not.
      reached /= 20.f;  // always 20, whatever the list's length
    } else if (auto r = recordReportPriceConditions.find(name); r != recordReportPriceConditions.end()) {
      reached = r->second;
    }
    if (reached < threshold->second) return false;
  }
  // 4. Ad count.
  if (auto limit = reportCountAdConditions.find(name); limit != reportCountAdConditions.end()) {
    // Held in 64 bits because each count may stand at int's end, and their sum would not fit an
    // int.
    std::int64_t shown = 0;
    for (auto& [type, n] : recordAdShowCount)
      if (name != "first_day20ad_ecpm2" || type != AdType::Banner) shown += n;
    // Banners are left out for "first_day20ad_ecpm2": 15 interstitials, 4 rewarded ads and 30
    // banners make 19, one short of the 20 needed.
    if (shown < limit->second) return false;
  }
  // 5. Retention window.
  if (auto w = reportRetainedConditions.find(name); w != reportRetainedConditions.end())
    return w->second.first <= now && now <= w->second.second;
  // Only names without a retention window get this far. Where there is one, it gives the final
  // answer and includes both its ends, whereas a day window is already closed at its deadline.
  return true;
}

void ReportConditions::AddReportCount(const std::string& name, int n) {
  auto it = recordReportEventCount.find(name);
  // A name without a counter is ignored and nothing is written, so events with no count limit can
  // be passed in as well.
  if (it == recordReportEventCount.end()) return;
  it->second = AddCapped(it->second, n);
  Store(kRecordReportEventCount, WriteMap(recordReportEventCount));
}

void ReportConditions::AddAdShowCount(AdType adType, int n) {
  auto it = recordAdShowCount.find(adType);
  // A type whose entry was missing or refused when the table was read has no counter and stays
  // uncounted; the call does not create one.
  if (it == recordAdShowCount.end()) return;
  it->second = AddCapped(it->second, n);
  Store(kRecordAdShowCount, WriteAdCounts(recordAdShowCount));
}

void ReportConditions::AddPrice(const std::string& name, float value) {
  auto it = recordReportPriceConditions.find(name);
  if (it == recordReportPriceConditions.end()) return;
  // The sum runs on across launches. After 0.04 and 0.07 under "three_days01" it is about 0.11,
  // which passes that event's threshold of 0.1. Sums are kept per name, so the amount does not
  // count towards "three_days02".
  it->second += value;
  Store(kRecordReportPriceConditions, WriteMap(recordReportPriceConditions));
}

void ReportConditions::AddAdEcpm(float value) {
  // Each value is kept as its own entry, in order of arrival, and the whole list is stored again
  // after each one; CanReport sums all of it.
  recordAdShowEcpm.push_back(value);
  Store(kRecordAdShowEcpm, nlohmann::json(recordAdShowEcpm));
}
