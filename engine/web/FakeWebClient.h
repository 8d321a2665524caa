#pragma once
// Scripted WebClient for tests. Answers come from routes set up beforehand and
// are handed out only by Poll(), never by the call that starts a request, so
// code that wrongly expects an instant answer fails here too. Time comes from
// the clock given (seconds); an empty clock stands still at 0.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/web/WebClient.h"

namespace bw {

class FakeWebClient final : public WebClient {
 public:
  struct Answer {
    long status = 200;
    std::string body;
    // Non-empty: the request fails with this transport error and no status.
    std::string transportError;
    // Completes at the first Poll() at or after start + delaySeconds; a delay
    // over the request's timeout ends it with a Timeout error at the timeout.
    double delaySeconds = 0;

    static Answer Text(std::string text);
    static Answer Data(const std::vector<std::uint8_t>& bytes);
    static Answer HttpError(long status, std::string body = {});
    static Answer Failure(std::string message);
    Answer After(double seconds) const;
  };

  struct Call {
    std::string method;  // "GET" or "POST"
    std::string url;
    FormFields fields;  // POST fields in the order sent
    std::string body;   // the encoded body as it would go on the wire
    RequestOptions options;
  };

  explicit FakeWebClient(std::function<double()> clock);
  ~FakeWebClient() override;  // pending requests end Aborted

  // Routes. An address is looked up as an exact URL first, then with its query
  // and fragment cut off among the RouteIgnoringQuery() routes. An address
  // with no route fails with a NoRoute error.
  // Route() replaces the answers for the URL with this one.
  void Route(const std::string& url, Answer answer);
  // Appends to the URL's answers: they are used in order, the last one repeats.
  void QueueAnswer(const std::string& url, Answer answer);
  void RouteIgnoringQuery(const std::string& urlWithoutQuery, Answer answer);
  void ClearRoutes();

  // Every request started, refused ones included, in order.
  const std::vector<Call>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }

  std::shared_ptr<WebRequest> Get(const std::string& url, RequestOptions options = {}) override;
  std::shared_ptr<WebRequest> PostForm(const std::string& url, const FormFields& fields,
                                       RequestOptions options = {}) override;
  void Poll() override;
  std::size_t InFlight() const override;

 private:
  struct Pending {
    std::shared_ptr<WebRequest> request;
    double due = 0;
    long status = 0;
    std::string body;
    WebErrorKind kind = WebErrorKind::None;
    std::string error;
  };

  std::shared_ptr<WebRequest> Start(const char* method, const std::string& url, const FormFields* fields,
                                    const RequestOptions& options);
  std::optional<Answer> Take(const std::string& url);
  double Now() const { return clock_ ? clock_() : 0.0; }

  std::function<double()> clock_;
  std::map<std::string, std::deque<Answer>> exact_;
  std::map<std::string, Answer> ignoringQuery_;
  std::vector<Call> calls_;
  std::vector<Pending> pending_;
};

}  // namespace bw
