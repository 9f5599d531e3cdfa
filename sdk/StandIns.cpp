/*
 * Fans one call out to the services, either adding their driver hooks or clearing their singletons
 * so that one test's state cannot leak into the next.
 */
#include "sdk/StandIns.h"

#include "sdk/AdsNetwork.h"
#include "sdk/Analytics.h"
#include "sdk/Attribution.h"
#include "sdk/RemoteServices.h"

namespace sdk {

void RegisterStandInDriverCommands() {
  Analytics::RegisterDriverCommand();
  AdsNetwork::RegisterDriverSetter();
  Attribution::RegisterDriverSetter();
}

void ResetStandInsForTests() {
  AdsNetwork::Get().ResetForTests();
  Analytics::Get().ResetForTests();
  Attribution::Instance().ResetForTests();
  RemoteConfig::DefaultInstance().ResetForTests();
  Messaging::Get().ResetForTests();
}

}  // namespace sdk
