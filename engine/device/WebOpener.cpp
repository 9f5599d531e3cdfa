#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "engine/device/Device.h"
#include "engine/util/Log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

extern char** environ;

namespace eng {
namespace {

struct OpenerState {
  std::mutex mu;
  std::condition_variable idle;
  int running = 0;
  bool headless = true;
  std::string program;
};

// Never destroyed: reaper threads may still finish after main() returns.
OpenerState& opener() {
  static OpenerState* s = new OpenerState;
  return *s;
}

// The address as it can go into one log line.
std::string printable(const std::string& url) {
  std::string out;
  for (unsigned char c : url) {
    if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

bool WebOpener::IsAllowed(const std::string& url) {
  for (unsigned char c : url)
    if (c < 0x20 || c == 0x7f) return false;
  auto colon = url.find(':');
  if (colon == std::string::npos) return false;
  std::string scheme = url.substr(0, colon);
  std::string rest = url.substr(colon + 1);
  if (lower(scheme) == "http" || lower(scheme) == "https")
    return rest.size() > 2 && rest.compare(0, 2, "//") == 0 && rest[2] != '/';
  // Local files only, spelt as the opener recognises them: file:///path, lower case and no host
  // (file://otherhost/… reaches out to the network; FILE:/// goes to whatever handles that scheme).
  if (scheme == "file") return rest.size() > 3 && rest.compare(0, 3, "///") == 0 && rest[3] != '/';
  return false;
}

void WebOpener::SetHeadless(bool headless) {
  std::lock_guard lock(opener().mu);
  opener().headless = headless;
}

bool WebOpener::Headless() {
  std::lock_guard lock(opener().mu);
  return opener().headless;
}

void WebOpener::SetProgramForTests(const std::string& program) {
  std::lock_guard lock(opener().mu);
  opener().program = program;
}

void WebOpener::WaitForTests() {
  std::unique_lock lock(opener().mu);
  opener().idle.wait(lock, [] { return opener().running == 0; });
}

bool WebOpener::Open(const std::string& url) {
  if (!IsAllowed(url)) {
    Log::Warn("open url: refused \"" + printable(url) + "\" (only http, https and file addresses)");
    return false;
  }
  std::string program;
  {
    std::lock_guard lock(opener().mu);
    if (opener().headless) {
      Log::Info("open url: " + url);
      return true;
    }
    program = opener().program.empty() ? "xdg-open" : opener().program;
  }

#ifdef __EMSCRIPTEN__
  // In a browser the page opens it, in a tab of its own.
  (void)program;
  EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, url.c_str());
  Log::Info("open url: " + url);
  return true;
#else
  // The address is one argv element of xdg-open: no shell ever sees it.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGCHLD}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
  flags |= POSIX_SPAWN_SETSID;  // the browser must not die with our terminal's Ctrl-C
#endif
  posix_spawnattr_setflags(&attr, flags);
  std::string arg = url;
  char* argv[] = {program.data(), arg.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), &actions, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    Log::Warn("open url: cannot run " + program + ": " + std::strerror(rc));
    return false;
  }
  Log::Info("open url: " + url);
  {
    std::lock_guard lock(opener().mu);
    ++opener().running;
  }
  // Reap the child without making the caller wait for the browser.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::lock_guard lock(opener().mu);
    --opener().running;
    opener().idle.notify_all();
  }).detach();
  return true;
#endif
}

}  // namespace eng
