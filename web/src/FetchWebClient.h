#pragma once
// WebClient over the browser's fetch (emscripten's fetch API). The browser runs the
// transfers between frames; what finished is handed to its request in Poll(), on the
// main thread, as the desktop client does.
#include <memory>

#include "engine/web/WebClient.h"

namespace bw {

class FetchWebClient final : public WebClient {
 public:
  FetchWebClient();
  ~FetchWebClient() override;  // running requests end Aborted
  FetchWebClient(const FetchWebClient&) = delete;
  FetchWebClient& operator=(const FetchWebClient&) = delete;

  std::shared_ptr<WebRequest> Get(const std::string& url, RequestOptions options = {}) override;
  std::shared_ptr<WebRequest> PostForm(const std::string& url, const FormFields& fields,
                                       RequestOptions options = {}) override;
  void Poll() override;
  std::size_t InFlight() const override;

  struct Transfer;

 private:
  std::shared_ptr<WebRequest> Start(const char* method, const std::string& url, std::string body,
                                    const RequestOptions& options);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bw
