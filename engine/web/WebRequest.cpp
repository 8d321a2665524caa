/*
 * Takes a request from running to done once: whichever of Finish() and Abort() comes first settles
 * the outcome.
 */
#include "engine/web/WebRequest.h"

namespace bw {

WebRequest::WebRequest(std::string method, std::string url)
    : method_(std::move(method)), url_(std::move(url)) {}

void WebRequest::Finish(long status, std::string body, WebErrorKind kind, std::string error) {
  if (done_) return;
  done_ = true;
  status_ = status;
  errorKind_ = kind;
  error_ = std::move(error);
  // Copied before the next line moves body away.
  bytes_.assign(body.begin(), body.end());
  text_ = std::move(body);
}

void WebRequest::Abort() {
  if (done_) return;
  Finish(0, {}, WebErrorKind::Aborted, "aborted");
}

void WebRequest::Release() {
  Abort();
  // Swapping with an empty temporary gives the memory back, which clear() need not do. Status and
  // error stay readable.
  std::string().swap(text_);
  std::vector<std::uint8_t>().swap(bytes_);
}

}  // namespace bw
