#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "engine/device/Device.h"
#include "engine/loop/Engine.h"
#include "engine/util/Log.h"

namespace eng {
namespace {

volatile std::sig_atomic_t quitSignal = 0;
pthread_t mainThread;
bool installed = false;

extern "C" void onQuitSignal(int sig) {
  // Only the main thread's blocking read can be interrupted; hand the signal over to it. (A browser
  // has the one thread, and no signals.)
#ifndef __EMSCRIPTEN__
  if (!pthread_equal(pthread_self(), mainThread)) {
    pthread_kill(mainThread, sig);
    return;
  }
#endif
  if (quitSignal != 0) {  // asked twice: the clean way is stuck, so die the default way
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    return;
  }
  quitSignal = sig;
  // A driven run blocks reading commands: from now on that read sees the end of input.
  int savedErrno = errno;
  int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    dup2(fd, STDIN_FILENO);
    close(fd);
  }
  errno = savedErrno;
}

}  // namespace

void AppControl::Quit() {
  Log::Info("quit requested");
  Engine::Get().RequestQuit();
}

void AppControl::InstallSignalHandlers() {
  if (installed) return;
  installed = true;
  mainThread = pthread_self();
  struct sigaction sa {};
  sa.sa_handler = onQuitSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked read must return
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
  Engine::Get().onFrame.Add([](float) {
    static bool seen = false;
    if (quitSignal == 0 || seen) return;
    seen = true;
    Log::Info("quit: signal " + std::to_string(static_cast<int>(quitSignal)));
    Engine::Get().RequestQuit();
  });
}

int AppControl::SignalReceived() { return quitSignal; }

void AppControl::SetTargetFrameRate(int fps) { Engine::Get().targetFrameRate = fps > 0 ? fps : 60; }

}  // namespace eng
