#pragma once
// WebClient over libcurl's multi interface: no threads of its own, transfers
// move only inside Poll().
#include <memory>

#include "engine/web/WebClient.h"

namespace bw {

class CurlWebClient final : public WebClient {
 public:
  CurlWebClient();
  ~CurlWebClient() override;  // running requests end Aborted
  CurlWebClient(const CurlWebClient&) = delete;
  CurlWebClient& operator=(const CurlWebClient&) = delete;

  std::shared_ptr<WebRequest> Get(const std::string& url, RequestOptions options = {}) override;
  std::shared_ptr<WebRequest> PostForm(const std::string& url, const FormFields& fields,
                                       RequestOptions options = {}) override;
  // Never blocks.
  void Poll() override;
  std::size_t InFlight() const override;

  // Blocks until a socket has activity or maxMilliseconds pass; returns at once
  // with nothing running. For tools and tests that have no frame loop.
  void Wait(int maxMilliseconds);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bw
