#include "ui/BuildSettings.h"

#include "engine/device/Device.h"
#include "engine/res/Resources.h"
#include "engine/util/Json.h"
#include "engine/util/Log.h"

namespace {

// A file path as the path part of a file:// address: everything but unreserved characters and the
// separators percent-encoded.
std::string EncodePath(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                 c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // The byte becomes two hex digits, high half first: a space, 0x20, gives %20. The loop's
      // unsigned char keeps both indexes within 0 to 15.
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

std::string BuildSettings::WebAddress(const std::string& key) {
  auto j = eng::Resources::Get().LoadJson("settings/build");
  std::string value;
  if (!j || !eng::JsonReadCI(*j, key, value) || value.empty()) {
    eng::Log::Errorf("build settings: no \"{0}\"", key);
    return "";
  }
  if (value.find("://") != std::string::npos) {
    if (eng::WebOpener::IsAllowed(value)) return value;
    eng::Log::Errorf("build settings: \"{0}\" is no address the game opens", key);
    return "";
  }
  auto file = eng::Resources::Get().Resolve(value);
  if (!file) {
    eng::Log::Errorf("build settings: \"{0}\" names the missing file {1}", key, value);
    return "";
  }
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(*file, ec);
  if (ec) abs = *file;
  return "file://" + EncodePath(abs.lexically_normal().string());
}

bool BuildSettings::OpenWebPage(const std::string& key) {
  std::string url = WebAddress(key);
  return !url.empty() && eng::WebOpener::Open(url);
}
