#pragma once
// One web request, shared between the game (which waits on it) and the client
// that runs it. Only the client's Poll() changes it, always on the main thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bw {

using FormFields = std::vector<std::pair<std::string, std::string>>;

struct RequestOptions {
  // Whole request, connecting included. Non-positive or not finite: the default.
  double timeoutSeconds = 10;
  // Largest answer body accepted; a longer answer is cut off and fails.
  std::size_t maxBytes = 4 * 1024 * 1024;
};

enum class WebErrorKind {
  None,
  BadUrl,     // not an http:// or https:// address
  Transport,  // could not connect, reset, TLS, resolve...
  Timeout,
  TooLarge,    // answer over RequestOptions::maxBytes
  HttpStatus,  // the server answered with a status >= 400
  NoRoute,     // fake client: nothing scripted for the address
  Aborted,     // Abort()/Release(), or the client went away
};

class WebRequest {
 public:
  WebRequest(std::string method, std::string url);
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  bool IsDone() const { return done_; }
  bool HasError() const { return errorKind_ != WebErrorKind::None; }
  WebErrorKind ErrorKind() const { return errorKind_; }
  // Empty while running and on success.
  const std::string& Error() const { return error_; }
  // HTTP status of the answer; 0 until there is one (and for transport errors).
  long Status() const { return status_; }
  // The answer body, also kept for error statuses (servers explain there).
  const std::string& Text() const { return text_; }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

  const std::string& Method() const { return method_; }
  const std::string& Url() const { return url_; }

  // Stops a running request: it becomes done with an Aborted error and the
  // client drops the transfer at its next Poll(). No effect once done.
  void Abort();
  // Abort() and frees the answer. Safe to call any number of times.
  void Release();

 private:
  friend class WebClient;
  void Finish(long status, std::string body, WebErrorKind kind, std::string error);

  std::string method_;
  std::string url_;
  bool done_ = false;
  long status_ = 0;
  WebErrorKind errorKind_ = WebErrorKind::None;
  std::string error_;
  std::string text_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace bw
