/*
 * Turns a request's raw target and body into a path and decoded fields, keeps the table of routes,
 * and builds the answer for a handler that threw. The server's session calls ParseRequestParams
 * before Router::Find, since the lookup needs the path cut from the target. Routes are registered
 * first and then only read, so lookups take no lock. FailedAnswer may run on several threads at
 * once and shares its logging state through atomics.
 */
#include "server/lib/Http.h"

#include "engine/base/LevelLog.h"
#include "engine/base/Percent.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <stdexcept>

namespace bws {
namespace {

// Sizes are compared first because std::equal reads as many characters of b as a has. The casts
// matter too: tolower is undefined for negative char values.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Splits before decoding, so an escaped & or = stays inside its value. "a=1&&b&c=x=y" gives a="1",
// b="" and c="x=y": empty parts are skipped and only the first = separates.
void AddParams(std::string_view text, HttpFields& out) {
  while (!text.empty()) {
    std::size_t end = text.find('&');
    std::string_view part = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (part.empty()) continue;
    std::size_t eq = part.find('=');
    if (eq == std::string_view::npos) {
      out.emplace_back(UrlDecode(part), std::string());
    } else {
      out.emplace_back(UrlDecode(part.substr(0, eq)), UrlDecode(part.substr(eq + 1)));
    }
  }
}

}  // namespace

std::string HttpRequest::Header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (SameName(k, name)) return v;
  }
  return {};
}

// Tells a missing parameter (0) from an empty one, which Param can't, and shows repeats.
std::size_t HttpRequest::ParamCount(std::string_view name) const {
  return static_cast<std::size_t>(
      std::count_if(params.begin(), params.end(), [&](const auto& kv) { return kv.first == name; }));
}

std::string HttpRequest::Param(std::string_view name) const {
  for (const auto& [k, v] : params) {
    if (k == name) return v;
  }
  return {};
}

void HttpResponse::SetContent(std::string text, std::string type) {
  body = std::move(text);
  contentType = std::move(type);
}

void HttpResponse::SetHeader(std::string name, std::string value) { headers.emplace_back(std::move(name), std::move(value)); }

void HttpResponse::Redirect(std::string location, int code) {
  status = code;
  SetHeader("Location", std::move(location));
}

void Router::Add(std::string method, std::string path, Route route) {
  if (Find(method, path)) throw std::logic_error("two routes for " + method + " " + path);
  // Growing the vector moves the routes, so pointers from earlier Find calls die: add every route
  // before requests are served.
  entries_.push_back(Entry{std::move(method), std::move(path), std::move(route)});
}

void Router::Quick(std::string method, std::string path, QuickHandler quick, SlowHandler slow) {
  Add(std::move(method), path, Route{std::move(quick), std::move(slow), {}, path});
}

void Router::Slow(std::string method, std::string path, SlowHandler slow) {
  Add(std::move(method), path, Route{{}, std::move(slow), {}, path});
}

void Router::Deferred(std::string method, std::string path, DeferredHandler deferred) {
  Add(std::move(method), path, Route{{}, {}, std::move(deferred), path});
}

// Exact, case-sensitive match; a known path under another method also gives null.
const Route* Router::Find(std::string_view method, std::string_view path) const {
  for (const auto& e : entries_) {
    if (e.method == method && e.path == path) return &e.route;
  }
  return nullptr;
}

HttpResponse FailedAnswer(std::string_view path, std::exception_ptr error) {
  std::string what = "unknown";
  try {
    // Rethrowing is how the message is got out of an exception_ptr; a null one leaves "unknown".
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  // A store that is down fails every request: one line a second says so.
  static std::atomic<std::int64_t> lastLine{0};
  static std::atomic<int> leftOut{0};
  // The added 1 keeps now above 0, lastLine's starting value, so the first failure is logged.
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count() + 1;
  std::int64_t last = lastLine.load(std::memory_order_relaxed);
  // Of several threads failing in the same second, one wins the exchange and logs; the others add
  // to leftOut, which the next logged line reports and resets.
  if (last != now && lastLine.compare_exchange_strong(last, now, std::memory_order_relaxed)) {
    const int more = leftOut.exchange(0, std::memory_order_relaxed);
    if (more > 0) {
      BW_LOG_ERROR("%.*s failed: %s (and %d more failed requests since the last line)",
                   static_cast<int>(path.size()), path.data(), what.c_str(), more);
    } else {
      BW_LOG_ERROR("%.*s failed: %s", static_cast<int>(path.size()), path.data(), what.c_str());
    }
  } else {
    leftOut.fetch_add(1, std::memory_order_relaxed);
  }
  HttpResponse res;
  res.status = 500;
  res.SetContent("Error", "text/plain; charset=utf-8");
  return res;
}

void ParseRequestParams(HttpRequest& request) {
  std::string_view target = request.target;
  std::size_t q = target.find('?');
  request.path = std::string(target.substr(0, q));
  request.params.clear();
  if (q != std::string_view::npos) AddParams(target.substr(q + 1), request.params);
  const std::string type = request.Header("Content-Type");
  constexpr std::string_view kForm = "application/x-www-form-urlencoded";
  // Compares the prefix only, so a type followed by "; charset=utf-8" still counts as a form.
  if (type.size() >= kForm.size() && SameName(std::string_view(type).substr(0, kForm.size()), kForm)) {
    AddParams(request.body, request.params);
  }
}

std::string UrlDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      // Decoded output is not scanned again: "%2B" yields a plus, not a space.
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && bw::HexDigit(text[i + 1]) >= 0 && bw::HexDigit(text[i + 2]) >= 0) {
      // "%41" gives 4 * 16 + 1 = 65, 'A'.
      out += static_cast<char>(bw::HexDigit(text[i + 1]) * 16 + bw::HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace bws
