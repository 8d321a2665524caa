#pragma once
// Starts web requests and completes them from Poll(), once per frame on the
// main thread. Requests never complete on another thread or from a callback.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "engine/web/WebRequest.h"

namespace bw {

class WebClient {
 public:
  virtual ~WebClient() = default;

  // The answer is available both as Text() and as Bytes().
  virtual std::shared_ptr<WebRequest> Get(const std::string& url, RequestOptions options = {}) = 0;
  // application/x-www-form-urlencoded POST of FormBody(fields).
  virtual std::shared_ptr<WebRequest> PostForm(const std::string& url, const FormFields& fields,
                                               RequestOptions options = {}) = 0;
  // Moves transfers along and completes the ones that finished.
  virtual void Poll() = 0;
  // Requests started and not yet done.
  virtual std::size_t InFlight() const = 0;

 protected:
  static void Finish(WebRequest& request, long status, std::string body, WebErrorKind kind,
                     std::string error) {
    request.Finish(status, std::move(body), kind, std::move(error));
  }
  // Finishes with the error an HTTP status >= 400 brings, or none.
  static void FinishAnswer(WebRequest& request, long status, std::string body);
  static double EffectiveTimeout(const RequestOptions& options);
};

// True for a plausible http:// or https:// address (scheme in any case, a host,
// no spaces or control bytes, at most 8 KiB). Otherwise says why in *why.
bool IsWebUrl(std::string_view url, std::string* why = nullptr);

// The web client of the current services (CurrentServices().web), which the game
// uses; the program sets it at start, a test sets its own fake. With none set, asking
// throws MissingService. SetWeb does not take ownership; SetWeb(nullptr) takes it away.
WebClient& Web();
void SetWeb(WebClient* client);

}  // namespace bw
