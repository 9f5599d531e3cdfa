#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <mutex>

#include "engine/device/Device.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace eng {
namespace {
std::mutex overrideMu;
// An empty optional means that the system is asked; true or false replaces its answer.
std::optional<bool> overrideValue;
}  // namespace

void Network::SetOverride(std::optional<bool> online) {
  std::lock_guard lock(overrideMu);
  overrideValue = online;
}

std::optional<bool> Network::Override() {
  std::lock_guard lock(overrideMu);
  return overrideValue;
}

bool Network::AnyUsable(const std::vector<Interface>& interfaces) {
  for (const Interface& i : interfaces) {
    if (!(i.flags & IFF_UP) || !(i.flags & IFF_RUNNING) || (i.flags & IFF_LOOPBACK)) continue;
    // Every interface also lists a link-layer entry; and fe80:: alone reaches no further than the cable.
    if (i.family == AF_INET || (i.family == AF_INET6 && !i.linkLocal)) return true;
  }
  return false;
}

std::vector<Network::Interface> Network::ListInterfaces() {
  std::vector<Interface> out;
#ifdef __EMSCRIPTEN__
  return out;  // a page sees no interfaces; Reachable asks the browser
#endif
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    Interface i;
    i.flags = a->ifa_flags;
    i.family = a->ifa_addr ? a->ifa_addr->sa_family : AF_UNSPEC;
    if (i.family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
      i.linkLocal = IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr);
    }
    out.push_back(i);
  }
  freeifaddrs(list);
  return out;
}

bool Network::Reachable() {
  if (auto o = Override()) return *o;
#ifdef __EMSCRIPTEN__
  return SystemReachable();
#else
  // Listing the interfaces is a dump of the kernel's tables (tens of microseconds) and a tile asks at
  // every tap: the system's answer is kept for a second, as often as a recording asks it.
  static std::mutex mu;
  static std::chrono::steady_clock::time_point askedAt;
  static bool asked = false, answer = false;
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(mu);
  if (!asked || now - askedAt >= std::chrono::seconds(1)) {
    answer = SystemReachable();
    askedAt = now;
    asked = true;
  }
  return answer;
#endif
}

bool Network::SystemReachable() {
#ifdef __EMSCRIPTEN__
  return EM_ASM_INT({ return navigator.onLine ? 1 : 0; }) != 0;
#else
  return AnyUsable(ListInterfaces());
#endif
}

}  // namespace eng
