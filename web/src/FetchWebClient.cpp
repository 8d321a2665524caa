/*
 * Sends web requests through the browser's fetch and brings the answers back on the game's own
 * schedule. Start ties a shared request to a Transfer and gives the browser that Transfer's
 * address; Done later stores the outcome there, and the request itself stays pending until Poll
 * passes the outcome on and drops the Transfer. Without regular calls to Poll, a started request
 * never receives its answer.
 */
#include "FetchWebClient.h"

#include <emscripten/fetch.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/web/UrlEncode.h"

namespace bw {

// One fetch: the browser's callbacks fill it, Poll() hands it to its request.
struct FetchWebClient::Transfer {
  std::shared_ptr<WebRequest> request;
  // The fetch is given only a pointer to these bytes, so they must stay unchanged here until it
  // ends.
  std::string body;
  std::size_t maxBytes = 0;
  emscripten_fetch_t* fetch = nullptr;
  bool finished = false;
  long status = 0;
  std::string answer;
  WebErrorKind kind = WebErrorKind::None;
  std::string error;
};

struct FetchWebClient::Impl {
  // Held by pointer because the browser keeps each Transfer's address as userData; growing or
  // erasing the vector must not move them.
  std::vector<std::unique_ptr<Transfer>> running;
};

namespace {

void Done(emscripten_fetch_t* f) {
  auto* t = static_cast<FetchWebClient::Transfer*>(f->userData);
  t->finished = true;
  t->status = f->status;
  // An answer of exactly maxBytes passes; with a limit of 1000, 1001 bytes give TooLarge and the
  // body is not copied.
  if (f->numBytes > t->maxBytes) {
    t->kind = WebErrorKind::TooLarge;
    t->error = "answer larger than " + std::to_string(t->maxBytes) + " bytes";
  } else {
    t->answer.assign(f->data, static_cast<std::size_t>(f->numBytes));
  }
  // Only status 0 counts as a failed transfer. A 404 also arrives through onerror, but keeps kind
  // None and its body.
  if (t->kind == WebErrorKind::None && f->status == 0) {
    // The browser says no more than that the transfer failed (refused, CORS, reset...).
    t->kind = std::strstr(f->statusText, "imeout") ? WebErrorKind::Timeout : WebErrorKind::Transport;
    t->error = std::string("fetch failed: ") + (f->statusText[0] ? f->statusText : "no answer");
  }
  t->fetch = nullptr;
  emscripten_fetch_close(f);
}

}  // namespace

FetchWebClient::FetchWebClient() : impl_(std::make_unique<Impl>()) {}

FetchWebClient::~FetchWebClient() {
  for (auto& t : impl_->running) {
    if (t->fetch) emscripten_fetch_close(t->fetch);
    // Callers may still hold the request, so it is ended here rather than left pending.
    if (!t->request->IsDone()) Finish(*t->request, 0, {}, WebErrorKind::Aborted, "the web client went away");
  }
}

std::shared_ptr<WebRequest> FetchWebClient::Get(const std::string& url, RequestOptions options) {
  return Start("GET", url, {}, options);
}

std::shared_ptr<WebRequest> FetchWebClient::PostForm(const std::string& url, const FormFields& fields,
                                                     RequestOptions options) {
  return Start("POST", url, FormBody(fields), options);
}

std::shared_ptr<WebRequest> FetchWebClient::Start(const char* method, const std::string& url, std::string body,
                                                  const RequestOptions& options) {
  auto request = std::make_shared<WebRequest>(method, url);
  std::string why;
  if (!IsWebUrl(url, &why)) {
    // Finished before it is returned, and never added to running.
    Finish(*request, 0, {}, WebErrorKind::BadUrl, why);
    return request;
  }
  auto t = std::make_unique<Transfer>();
  t->request = request;
  t->body = std::move(body);
  t->maxBytes = options.maxBytes;
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strncpy(attr.requestMethod, method, sizeof attr.requestMethod - 1);
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  // Seconds to milliseconds: 2.5 becomes 2500.
  attr.timeoutMSecs = static_cast<unsigned long>(EffectiveTimeout(options) * 1000);
  attr.userData = t.get();
  attr.onsuccess = Done;
  attr.onerror = Done;
  static const char* kForm[] = {"Content-Type", "application/x-www-form-urlencoded", nullptr};
  if (std::strcmp(method, "POST") == 0) {
    attr.requestHeaders = kForm;
    attr.requestData = t->body.data();
    attr.requestDataSize = t->body.size();
  }
  t->fetch = emscripten_fetch(&attr, url.c_str());
  impl_->running.push_back(std::move(t));
  return request;
}

void FetchWebClient::Poll() {
  auto& running = impl_->running;
  // The index moves on only past a pending transfer; erasing entry 1 of three brings the old entry
  // 2 into its place.
  for (std::size_t i = 0; i < running.size();) {
    Transfer& t = *running[i];
    if (t.request->IsDone() && !t.finished) {
      // Aborted by the game: the browser's transfer is dropped.
      if (t.fetch) emscripten_fetch_close(t.fetch);
      t.fetch = nullptr;
    } else if (!t.finished) {
      ++i;
      continue;
    } else if (!t.request->IsDone()) {
      if (t.kind == WebErrorKind::None)
        FinishAnswer(*t.request, t.status, std::move(t.answer));
      else
        Finish(*t.request, t.status, std::move(t.answer), t.kind, std::move(t.error));
    }
    running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

std::size_t FetchWebClient::InFlight() const {
  std::size_t n = 0;
  // An answer waiting for Poll still counts; an aborted request does not, even while its Transfer
  // remains.
  for (const auto& t : impl_->running) n += t->request->IsDone() ? 0 : 1;
  return n;
}

}  // namespace bw
