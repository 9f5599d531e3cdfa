/*
 * Tests the device layer: network state, the date-time source, opening addresses, the device id,
 * language detection, frame rate, vibration and quit signals. Tables of cases feed the functions
 * that depend on their arguments alone, while other tests send JSON lines through the driver with
 * ask or look for text in the log. Overrides, the opener program and the engine are shared by the
 * whole process, so tests that change them put them back for the ones that follow. The signal test
 * runs in a forked child because it ends a process.
 */
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/device/Device.h"
#include "engine/driver/Driver.h"
#include "engine/loop/Engine.h"
#include "engine/store/SettingsStore.h"
#include "engine/util/DateTime.h"
#include "engine/util/Log.h"

using namespace eng;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A fresh directory for one test, removed with its contents when the object goes out of scope,
// also when an ASSERT leaves the test early.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string t = (fs::temp_directory_path() / "tm_device_XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs a writable string, and it
    // creates the directory under that name.
    path = mkdtemp(t.data());
  }
  ~TempDir() { fs::remove_all(path); }
};

// A missing file reads as an empty string, so a comparison with expected content fails instead of
// throwing.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool anyLineHas(const std::vector<std::string>& lines, const std::string& part) {
  for (auto& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

// Sends one command line as the driver would receive it. An answer that is not JSON makes parse
// throw, which also fails the test.
json ask(const std::string& line) { return json::parse(Driver::Get().HandleLine(line)); }

}  // namespace

TEST(Network, UsableInterfacesAndOverrides) {
  using I = Network::Interface;
  const unsigned upRunning = IFF_UP | IFF_RUNNING;
  struct Case {
    const char* name;
    std::vector<I> list;
    bool usable;
  };
  // An interface counts when it is up and running, is not loopback, and has an IPv4 address or an
  // IPv6 address that is not link-local. The last field of an entry marks link-local. Apart from
  // the empty list, each refused row misses one of these conditions.
  const Case cases[] = {
      {"none", {}, false},
      {"loopback only", {{upRunning | IFF_LOOPBACK, AF_INET, false}}, false},
      {"ethernet with IPv4", {{upRunning | IFF_LOOPBACK, AF_INET, false}, {upRunning, AF_INET, false}}, true},
      {"up but no carrier", {{IFF_UP, AF_INET, false}}, false},
      {"running but down", {{IFF_RUNNING, AF_INET, false}}, false},
      {"link layer entry only", {{upRunning, AF_PACKET, false}}, false},
      {"IPv6 link-local only", {{upRunning, AF_INET6, true}}, false},
      {"IPv6 global", {{upRunning, AF_INET6, false}}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(Network::AnyUsable(c.list), c.usable) << c.name;

  // The machine running the test may be online or offline, so the override is set to the opposite
  // of the real state. That shows it wins in either case, and clearing it must bring the real
  // answer back.
  bool real = Network::AnyUsable(Network::ListInterfaces());
  Network::SetOverride(!real);
  EXPECT_EQ(Network::Reachable(), !real);
  Network::SetOverride(std::nullopt);
  EXPECT_EQ(Network::Reachable(), real);
}

TEST(Network, DriverSetsTheDateTimeSourceThatThenMovesWithTheClock) {
  Device::RegisterDriverCommands();
  EXPECT_EQ(ask(R"({"cmd":"set","what":"time","value":1798000000})")["ok"], true);
  EXPECT_EQ(DateTime::NowUtcSeconds(), 1798000000);
  // The set time is a starting point, not a frozen value: two seconds of engine time turn
  // 1798000000 into 1798000002.
  Engine::Get().Advance(2.0);
  EXPECT_EQ(DateTime::NowUtcSeconds(), 1798000002);
  EXPECT_EQ(ask(R"({"cmd":"set","what":"time","value":"noon"})")["ok"], false);
  // Null removes the override, whereas text such as "noon" is refused.
  EXPECT_EQ(ask(R"({"cmd":"set","what":"time","value":null})")["ok"], true);
  EXPECT_FALSE(DateTime::HasOverride());
}

TEST(Network, DriverSetDispatchesOnWhat) {
  Device::RegisterDriverCommands();
  // The whole answer is compared here, so an extra field in a successful reply would fail too.
  EXPECT_EQ(ask(R"({"cmd":"set","what":"network","value":false})"), json::parse(R"({"ok":true})"));
  EXPECT_FALSE(Network::Reachable());
  EXPECT_EQ(ask(R"({"cmd":"set","what":"network","value":true})")["ok"], true);
  EXPECT_TRUE(Network::Reachable());
  EXPECT_EQ(ask(R"({"cmd":"set","what":"network","value":null})")["ok"], true);
  EXPECT_EQ(Network::Override(), std::nullopt);

  // A value of the wrong kind, no value and no "what" are each refused. Leaving the value out is
  // therefore different from sending null, which clears the override above.
  EXPECT_EQ(ask(R"({"cmd":"set","what":"network","value":"yes"})")["ok"], false);
  EXPECT_EQ(ask(R"({"cmd":"set","what":"network"})")["ok"], false);
  EXPECT_EQ(ask(R"({"cmd":"set","value":1})")["ok"], false);
  json unknown = ask(R"({"cmd":"set","what":"gravity","value":1})");
  EXPECT_EQ(unknown["ok"], false);
  EXPECT_NE(unknown["error"].get<std::string>().find("network"), std::string::npos);  // lists the known ones

  json got;
  // A setter receives the raw JSON value and tells by its result whether it accepts it. Adding one
  // must leave the built-in setters in place, which the network command afterwards confirms.
  Device::RegisterSetter("gravity", [&](const json& v) {
    got = v;
    return v.is_number();
  });
  EXPECT_EQ(ask(R"({"cmd":"set","what":"gravity","value":9.8})")["ok"], true);
  EXPECT_EQ(got, 9.8);
  EXPECT_EQ(ask(R"({"cmd":"set","what":"network","value":false})")["ok"], true);  // still there
  Network::SetOverride(std::nullopt);
}

TEST(WebOpener, AllowsOnlyWebAndFileAddressesWithoutControlCharacters) {
  struct Case {
    std::string url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://example.org/a?b=c", true},
      {"HTTP://example.org", true},
      {"file:///usr/share/doc/x.html", true},
      {"https://x/$(touch /tmp/pwn);a b", true},  // odd but harmless: it is one argument
      {"", false},
      {"example.org", false},
      {"javascript:alert(1)", false},
      {"ftp://example.org", false},
      {"mailto:a@b.c", false},
      {"--help", false},
      {"https:", false},
      {"https://", false},
      {"https:///etc/passwd", false},
      {"file:relative", false},
      {"https://example.org/\nfile:///etc", false},
      {std::string("https://example.org/\0x", 22), false},
      {"https://example.org/\x1b[31m", false},
      {"https://example.org/\x7f", false},
      {"file://remotehost/share/x.html", false},
      {"file://localhost/etc/x", false},
      {"FILE:///usr/share/doc/x.html", false},
      {"File:///usr/share/doc/x.html", false},
      {"file:/usr/share/doc/x.html", false},
      {"file:////server/x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(WebOpener::IsAllowed(c.url), c.allowed) << c.url;
}

// The address goes to the opener as one argv element and no shell ever interprets it.
TEST(WebOpener, PassesTheAddressAsOneArgumentWithoutAShell) {
  TempDir dir;
  fs::path recorder = dir.path / "record-argv";
  // The recorder writes the number of its arguments and then each one in brackets. It writes to a
  // temporary name and renames it at the end, so a file called argv is complete as soon as it
  // exists.
  std::ofstream(recorder) << "#!/bin/sh\n"
                             "out=\"$(dirname \"$0\")/argv\"\n"
                             "printf '%s\\n' \"$#\" > \"$out.tmp\"\n"
                             "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$out.tmp\"; done\n"
                             "mv \"$out.tmp\" \"$out\"\n";
  fs::permissions(recorder, fs::perms::owner_all);
  // The address holds a command substitution, backticks and a pipe, each naming its own file. If a
  // shell read the text, at least one of those files could appear, and the loop below looks for
  // them.
  const std::string url = "https://x/$(touch " + (dir.path / "pwn").string() + ");a b `touch " +
                          (dir.path / "pwn2").string() + "` | tee " + (dir.path / "pwn3").string();

  WebOpener::SetProgramForTests(recorder.string());
  // Headless mode starts no program, so it has to be off for the recorder to run.
  WebOpener::SetHeadless(false);
  EXPECT_TRUE(WebOpener::Open(url));
  // The opener runs as a separate process; without this wait the file could be read before it is
  // written.
  WebOpener::WaitForTests();
  // The leading 1 is the argument count, so spaces in the address did not split it.
  EXPECT_EQ(readFile(dir.path / "argv"), "1\n[" + url + "]\n");
  for (const char* f : {"pwn", "pwn2", "pwn3"}) EXPECT_FALSE(fs::exists(dir.path / f)) << f;

  // Refused addresses and headless runs start nothing.
  fs::remove(dir.path / "argv");
  // Earlier lines are taken out first, so the match below comes from the refused call.
  Log::TakeLines();
  EXPECT_FALSE(WebOpener::Open("javascript:alert(1)"));
  EXPECT_TRUE(anyLineHas(Log::TakeLines(), "WARNING: open url: refused"));
  // In headless mode Open still reports success and logs the address. The argv file was removed
  // above, so its absence afterwards shows that nothing was started.
  WebOpener::SetHeadless(true);
  EXPECT_TRUE(WebOpener::Open("https://example.org/"));
  EXPECT_TRUE(anyLineHas(Log::TakeLines(), "open url: https://example.org/"));
  WebOpener::WaitForTests();
  EXPECT_FALSE(fs::exists(dir.path / "argv"));

  WebOpener::SetHeadless(false);
  // A program that cannot be started must come back to the caller as false, not just as a line in
  // the log.
  WebOpener::SetProgramForTests((dir.path / "no-such-program").string());
  EXPECT_FALSE(WebOpener::Open("https://example.org/"));
  EXPECT_TRUE(anyLineHas(Log::TakeLines(), "cannot run"));
  WebOpener::SetProgramForTests("");
  WebOpener::SetHeadless(true);
}

TEST(DeviceInfo, UniqueIdIsAVersion4UuidKeptAcrossReopen) {
  TempDir dir;
  std::string file = (dir.path / "settings.sqlite").string();
  auto& store = SettingsStore::Get();
  ASSERT_TRUE(store.Open(file));
  // An empty store forces a new id to be made instead of one left by an earlier run.
  store.DeleteAll();
  std::string id = DeviceInfo::UniqueId();
  ASSERT_TRUE(DeviceInfo::IsUuid(id)) << id;
  // In the 8-4-4-4-12 layout, index 14 is the first digit of the third group, the version. Index
  // 19 begins the fourth group, whose top two bits are 10, which leaves 8, 9, a or b.
  EXPECT_EQ(id[14], '4');
  EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);
  EXPECT_EQ(DeviceInfo::UniqueId(), id);
  EXPECT_EQ(store.GetString("device_unique_id"), id);
  store.Close();

  // Closing and opening the same file shows that the id comes from the store and not from memory
  // alone.
  ASSERT_TRUE(store.Open(file));
  EXPECT_EQ(DeviceInfo::UniqueId(), id);
  store.SetString("device_unique_id", "not-a-uuid");  // a damaged value is replaced
  std::string fresh = DeviceInfo::UniqueId();
  EXPECT_TRUE(DeviceInfo::IsUuid(fresh));
  EXPECT_NE(fresh, id);
  store.Close();
}

TEST(DeviceInfo, LocaleToLanguageTag) {
  // The character set is dropped, and so is the modifier unless it names a script: "@latin"
  // becomes Latn, placed before the region. Letter case is corrected, as in "FR_fr", and a
  // finished tag passes unchanged. The C and POSIX locales, empty text and malformed names fall
  // back to "en".
  const std::pair<const char*, const char*> cases[] = {
      {"zh_CN.UTF-8", "zh-CN"},
      {"en_US.utf8", "en-US"},
      {"pt_BR", "pt-BR"},
      {"de_DE@euro", "de-DE"},
      {"sr_RS@latin", "sr-Latn-RS"},
      {"sr_RS.UTF-8@cyrillic", "sr-Cyrl-RS"},
      {"ca_ES.UTF-8@valencia", "ca-ES"},
      {"es_419.UTF-8", "es-419"},
      {"fil_PH", "fil-PH"},
      {"FR_fr", "fr-FR"},
      {"zh-Hant-HK", "zh-Hant-HK"},
      {"ar", "ar"},
      {"C", "en"},
      {"POSIX", "en"},
      {"C.UTF-8", "en"},
      {"", "en"},
      {"12_34", "en"},
      {"toolong_XX", "en"},
  };
  for (auto& [locale, tag] : cases) EXPECT_EQ(DeviceInfo::ParseLocale(locale), tag) << locale;
}

TEST(DeviceInfo, SystemLanguageFollowsGettextOrderAndTheOverride) {
  using Env = std::map<std::string, std::string>;
  struct Case {
    Env env;
    const char* tag;
  };
  // LC_ALL wins over LC_MESSAGES, which wins over LANG. The first entry of LANGUAGE goes ahead of
  // the locale, but it counts only when a locale other than C is set, so LANGUAGE alone still
  // gives "en".
  const Case cases[] = {
      {{}, "en"},
      {{{"LANG", "fi_FI.UTF-8"}}, "fi-FI"},
      {{{"LANG", "fi_FI.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}}, "ja-JP"},
      {{{"LANG", "fi_FI.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}, {"LC_ALL", "ko_KR.UTF-8"}}, "ko-KR"},
      {{{"LANG", "fi_FI.UTF-8"}, {"LC_ALL", ""}}, "fi-FI"},  // empty means unset
      {{{"LANG", "en_GB.UTF-8"}, {"LANGUAGE", "uk:ru:en"}}, "uk"},
      {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "uk:ru"}}, "en"},  // LANGUAGE is ignored under C
      {{{"LANGUAGE", "uk"}}, "en"},
  };
  for (const Case& c : cases) {
    // Stands in for getenv, with a null pointer for an unset variable, so the cases do not touch
    // the real environment. The returned text belongs to c.env, which outlives the call.
    std::string got = DeviceInfo::LanguageFromEnvironment([&](const char* n) -> const char* {
      auto it = c.env.find(n);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(got, c.tag) << (c.env.empty() ? "empty" : c.env.begin()->second);
  }
  DeviceInfo::SetLanguageOverride("ar");
  EXPECT_EQ(DeviceInfo::SystemLanguage(), "ar");
  EXPECT_EQ(RuntimeBridge::LocaleDisplayLanguage(), "العربية");
  // An empty override hands the choice back to the environment. The expected tag is computed from
  // the real variables because it differs from machine to machine.
  DeviceInfo::SetLanguageOverride("");
  EXPECT_EQ(DeviceInfo::SystemLanguage(),
            DeviceInfo::LanguageFromEnvironment([](const char* n) { return std::getenv(n); }));
}

TEST(DeviceInfo, LanguageNamesForDetectionAndTheRuntimeBridge) {
  // The two names come from separate lookups: "fil-PH" has no platform name but still has a
  // display name. Chinese is split by region or script in the platform name, with plain "zh" taken
  // as simplified, and shares one display name. A language unknown to both shows its own tag.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      // tag, platform name, display language in itself
      {"en-US", "English", "English"},
      {"zh-CN", "Chinese Simplified", "中文"},
      {"zh-TW", "Chinese Traditional", "中文"},
      {"zh-Hant", "Chinese Traditional", "中文"},
      {"zh", "Chinese Simplified", "中文"},
      {"fi-FI", "Finnish", "suomi"},
      {"nb-NO", "Norwegian", "norsk bokmål"},
      {"he", "Hebrew", "עברית"},
      {"hi-IN", "Hindi", "हिन्दी"},
      {"fil-PH", "Unknown", "Filipino"},
      {"ur-PK", "Unknown", "اردو"},
      {"sw", "Unknown", "Kiswahili"},
      {"eu-ES", "Basque", "euskara"},
      {"xx", "Unknown", "xx"},
  };
  for (auto& [tag, name, display] : cases) {
    EXPECT_EQ(DeviceInfo::SystemLanguageName(tag), name) << tag;
    EXPECT_EQ(RuntimeBridge::DisplayLanguageOf(tag), display) << tag;
  }
}

TEST(AppControl, QuitAndFrameRateReachTheEngine) {
  Engine& e = Engine::Get();
  int before = e.targetFrameRate;
  AppControl::SetTargetFrameRate(30);
  EXPECT_EQ(e.targetFrameRate, 30);
  // A rate of -1 asks for the default, which the engine holds as 60.
  AppControl::SetTargetFrameRate(-1);
  EXPECT_EQ(e.targetFrameRate, 60);
  e.targetFrameRate = before;

  // The flag is cleared before, so that it can only come from Quit, and again after, so that the
  // shared engine does not stay in a quitting state for later tests.
  e.ResetQuit();
  AppControl::Quit();
  EXPECT_TRUE(e.quitRequested());
  e.ResetQuit();

  Log::TakeLines();
  Vibration::Vibrate(50);
  EXPECT_TRUE(anyLineHas(Log::TakeLines(), "vibrate 50 ms"));
}

namespace {
// Waits until the thread is blocked in read(2), as far as /proc tells (at most ten seconds).
void waitUntilBlockedInRead(pid_t tid) {
  // The first field of this file is the number of the system call the thread is blocked in, which
  // is compared with SYS_read below.
  std::string file = "/proc/self/task/" + std::to_string(tid) + "/syscall";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(file);
    long nr = -1;
    if (!(in >> nr)) return;  // no such file here: go ahead unsynchronised
    if (nr == SYS_read) return;
    std::this_thread::yield();
  }
}
}  // namespace

// A driven run blocks reading commands; a quit signal must end that read, send the pause notice and
// exit cleanly, whichever thread the signal lands on.
TEST(AppControl, QuitSignalEndsABlockedDriverReadWithThePauseNotice) {
  for (bool toOtherThread : {false, true}) {
    SCOPED_TRACE(toOtherThread ? "signal lands on another thread" : "signal lands on the main thread");
    // One pipe becomes the child's standard input and stays silent; the other carries the pause
    // notice back as a single byte.
    int input[2], notes[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(pipe(notes), 0);
    // The child gets its own copy of the engine and driver, so its handlers and quit state do not
    // reach the test process.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      dup2(input[0], STDIN_FILENO);
      close(input[0]);
      close(input[1]);  // the parent keeps the only writer open: no end of input
      close(notes[0]);
      AppControl::InstallSignalHandlers();
      // A failed write ends the child with code 3, which the status check at the end prints.
      Engine::Get().onApplicationPause.Add([&](bool paused) {
        if (paused && write(notes[1], "P", 1) != 1) _exit(3);
      });
      // Read in the child, where the forking thread is now the main one. On Linux its thread id
      // equals the process id, so the number works as a thread id under /proc.
      pid_t mainTid = getpid();
      std::thread([mainTid, toOtherThread] {
        waitUntilBlockedInRead(mainTid);
        if (toOtherThread) {
          raise(SIGTERM);  // in a process with threads, to the calling thread only
        } else {
          sigset_t term;
          sigemptyset(&term);
          sigaddset(&term, SIGTERM);
          pthread_sigmask(SIG_BLOCK, &term, nullptr);  // so the process's signal goes to main
          kill(getpid(), SIGTERM);
        }
      }).detach();
      int rc = Driver::Get().Run(std::cin, std::cout);
      // _exit leaves without running destructors or exit handlers copied from the test process.
      // Code 0 needs both a normal return from Run and SIGTERM recorded as the signal received.
      _exit(rc == 0 && AppControl::SignalReceived() == SIGTERM ? 0 : 1);
    }
    close(input[0]);
    // With the parent's copy of the write end closed, a child that dies early closes the pipe.
    // Then poll returns at once and read gives 0 bytes, instead of the test waiting the full
    // fifteen seconds.
    close(notes[1]);
    // A broken handler leaves the child blocked for good: give up after fifteen seconds.
    pollfd pfd{notes[0], POLLIN, 0};
    char c = 0;
    bool noticed = poll(&pfd, 1, 15000) == 1 && read(notes[0], &c, 1) == 1 && c == 'P';
    EXPECT_TRUE(noticed);
    // A child that is still blocked would keep waitpid below waiting without end.
    if (!noticed) kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // WIFEXITED comes first because a child killed by the signal has no exit code to read.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    // The writer is closed after the child has ended, so end of input cannot be what made Run
    // return.
    close(input[1]);
    close(notes[0]);
  }
}
