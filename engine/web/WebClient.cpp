/*
 * Holds the rules that clients share, so that they agree on which addresses to refuse, how long a
 * request may run and which statuses are errors. It also gives access to the client registered in
 * the current services.
 */
#include "engine/web/WebClient.h"

#include <cmath>

#include "engine/services/Services.h"

namespace bw {
namespace {
constexpr std::size_t kMaxUrlLength = 8192;
constexpr double kDefaultTimeout = 10;
constexpr double kMaxTimeout = 3600;

// Only text is lowered, so prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}
}  // namespace

// Any status below 400 counts as success, and the body is kept either way.
void WebClient::FinishAnswer(WebRequest& request, long status, std::string body) {
  if (status >= 400) {
    Finish(request, status, std::move(body), WebErrorKind::HttpStatus, "HTTP " + std::to_string(status));
  } else {
    Finish(request, status, std::move(body), WebErrorKind::None, {});
  }
}

// 7200 is cut to 3600, but infinity is not finite and so gives the default of 10, not the maximum.
double WebClient::EffectiveTimeout(const RequestOptions& options) {
  const double t = options.timeoutSeconds;
  if (!std::isfinite(t) || t <= 0) return kDefaultTimeout;
  return t < kMaxTimeout ? t : kMaxTimeout;
}

bool IsWebUrl(std::string_view url, std::string* why) {
  auto fail = [why](const char* message) {
    if (why) *why = message;
    return false;
  };
  if (url.size() > kMaxUrlLength) return fail("address too long");
  std::size_t rest;
  if (StartsWithNoCase(url, "http://")) {
    rest = 7;
  } else if (StartsWithNoCase(url, "https://")) {
    rest = 8;
  } else {
    return fail("only http:// and https:// addresses are allowed");
  }
  for (char ch : url) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7F) return fail("address has spaces, control or non-ASCII bytes");
  }
  const std::size_t hostEnd = url.find_first_of("/?#", rest);
  std::string_view authority =
      url.substr(rest, hostEnd == std::string_view::npos ? url.npos : hostEnd - rest);
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (authority.empty() || authority.front() == ':') return fail("address has no host");
  return true;
}

WebClient& Web() {
  WebClient* client = CurrentServices().web;
  if (!client) throw MissingService("web client");
  return *client;
}

void SetWeb(WebClient* client) { CurrentServices().web = client; }

}  // namespace bw
