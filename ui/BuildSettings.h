#pragma once
#include <string>

// Settings of the build, read from data/settings/build.json: the web addresses the pages open.
// A value with a scheme ("https://...") is used as written; any other value is a file of the data
// folder and becomes its file:// address, so the shipped pages open without a network.
class BuildSettings {
 public:
  static constexpr const char* kTermsUrl = "termsUrl";
  static constexpr const char* kPrivacyUrl = "privacyUrl";
  static constexpr const char* kStoreUrl = "storeUrl";
  static constexpr const char* kMakerSiteUrl = "makerSiteUrl";

  // The address under the key, empty (logged) when the settings or the key are missing.
  static std::string WebAddress(const std::string& key);
  // Opens the address under the key in the desktop's browser; false (logged) when there is none.
  static bool OpenWebPage(const std::string& key);
};
