#include "ui/widgets/SplashScreenSkip.h"

#include <future>
#include <mutex>

#include "engine/util/Log.h"
#include "engine/util/Platform.h"

namespace {

std::mutex& guard() {
  static std::mutex m;
  return m;
}

// Joined when the program ends, so the worker never outlives the log it writes to.
std::future<void>& worker() {
  static std::future<void> f;
  return f;
}

}  // namespace

void SplashScreenSkip::BeforeSplashScreen() {
  std::lock_guard<std::mutex> lock(guard());
  auto& f = worker();
  if (f.valid() && f.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  if (!eng::kHaveThreads) return eng::Log::Info(kNothingToSkip);
  f = std::async(std::launch::async, [] { eng::Log::Info(kNothingToSkip); });
}

void SplashScreenSkip::Wait() {
  std::lock_guard<std::mutex> lock(guard());
  if (worker().valid()) worker().wait();
}
