#pragma once
#include <map>
#include <string>

#include "foundation/MonoSingleton.h"

// Every analytics event of the game goes through SendEvent. The analytics service and the reporting
// rules come later; until then an event is only written to the log.
class TrackerManager : public MonoSingleton<TrackerManager> {
 public:
  static constexpr const char* kNodeName = "TrackerManager";
  using Parameters = std::map<std::string, std::string>;

  static void SendEvent(const std::string& name);
  static void SendEvent(const std::string& name, const Parameters& parameters);
};
