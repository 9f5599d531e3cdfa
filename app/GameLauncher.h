#pragma once
// The launch screen's object. It brings the services up in a fixed order, counts the loading text and
// enters the game scene "InGame"; it stays for the whole run and sends the usage marks.
//
//   GameLauncher::Launch();   // program start, before the first frame
//
// Creation (inside Launch): the launcher's node is kept across scenes; stored settings are wiped when
// clearDataOnLaunch is set (build.json, or --clear-data for one run); the event rules are made; the
// attribution SDK is connected and asked for its deeplink and install data.
// Start sequence, one frame apart: 1 localization, the stored skin and cash-mode choice; 2 the ads
// service; 3 the remote services (skipped when enableRemoteServices is off, without a frame); 4 the
// enter-game hooks, the loading text (0.05 s a step, 0.01 s once "firstOpen" is stored), the frame
// rate and the usage marks: every 60 s, every 300 s and once at 1200 s, on the launcher's own node, so
// no screen's timer cancelling reaches them. Every mark goes through the reporting rules.
//
// IsCashMode answers true whatever was decided; cashModeFlag is decided once per installation by the
// first non-organic attribution answer or the remote key "wangzhuankaiqi", stored as "cashMode" and
// reported ("OpenWangZhuan" / "CloseWangZhuan").
#include <map>
#include <memory>
#include <string>

#include "app/BuildConfig.h"
#include "app/ReportConditions.h"
#include "engine/core/Text.h"

class TrackerManager;

class GameLauncher : public eng::Component {
 public:
  // Read across the game.
  static bool IsCashMode() { return true; }
  static inline bool cashModeFlag = false;
  static inline int openAdBiJia = 1;
  static inline int SkinMode = 1;
  // The one event-rule set, made when the launcher is.
  static inline std::shared_ptr<ReportConditions> logReportingUtil;

  // Settings, read once at creation.
  bool enableRemoteServices = false;
  bool clearDataOnLaunch = false;
  int targetFrameRate = 60;
  int currentValue = 1;
  eng::Text* loadingText = nullptr;
  TrackerManager* trackerManager = nullptr;
  // The last start step that ran (1..4), for the driver and tests.
  int startStep = 0;

  // Builds the launch screen under the scene root and starts the launcher on it: settings from
  // data/settings/build.json and the command line.
  static GameLauncher* Launch();
  static GameLauncher* Launch(const BuildConfig& build, bool noAds);

  static void DecideCashMode(int value, bool force);
  // The attribution SDK's answers.
  static void callguiyin(const std::map<std::string, std::string>& attributionInfo);
  static void getDeeplinkInfo(const std::map<std::string, std::string>& data);
  // Step 1's stored choices: "skinMode" when "firstMode" is 1, and the decided cash mode.
  static void LoadStoredChoices();

  void TextTweenFrom1To100();
  void ScheduleStayReports();
  void ReportFiveMinuteMarks();
  void ReportMinuteMarks();
  void ReportTwentyMinuteMark();

  // The statics back to a fresh process (tests).
  static void ResetForTests();

 private:
  void Create(const BuildConfig& build);
  void StartStep1();
  void StartStep2();
  void StartStep3();
  void StartFinalStep();
  void ShowValue();
  int schedule_ = 0;
};

// What runs when the game is entered, around the loading text.
struct EnterGameHooks {
  // "tileSkin", when stored, wins over the skin step 1 chose.
  static void OnEnterGame();
  static void OnPostEnterGame();
};
