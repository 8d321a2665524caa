/*
 * Plays back scripted answers as if a server had sent them. Starting a request logs the call,
 * takes its answer and settles the outcome and due time on the spot; the outcome then waits in
 * pending_ until a Poll() finds the clock at or past that time. Changing routes therefore never
 * affects a request already started. Only a refused address skips the wait and is done when the
 * starting call returns.
 */
#include "engine/web/FakeWebClient.h"

#include <algorithm>
#include <iterator>
#include <sstream>

#include "engine/web/UrlEncode.h"

namespace bw {

FakeWebClient::Answer FakeWebClient::Answer::Text(std::string text) {
  Answer a;
  a.body = std::move(text);
  return a;
}

FakeWebClient::Answer FakeWebClient::Answer::Data(const std::vector<std::uint8_t>& bytes) {
  Answer a;
  a.body.assign(bytes.begin(), bytes.end());
  return a;
}

FakeWebClient::Answer FakeWebClient::Answer::HttpError(long status, std::string body) {
  Answer a;
  a.status = status;
  a.body = std::move(body);
  return a;
}

// An empty message is replaced because Start() reads an empty transportError as an ordinary
// answer, which would turn the failure into a success with status 0.
FakeWebClient::Answer FakeWebClient::Answer::Failure(std::string message) {
  Answer a;
  a.status = 0;
  a.transportError = message.empty() ? "transport error" : std::move(message);
  return a;
}

// Works on a copy, so one answer can be scripted several times with different delays.
FakeWebClient::Answer FakeWebClient::Answer::After(double seconds) const {
  Answer a = *this;
  a.delaySeconds = seconds;
  return a;
}

FakeWebClient::FakeWebClient(std::function<double()> clock) : clock_(std::move(clock)) {}

// Requests already aborted keep their own error, since finishing a done request changes nothing.
FakeWebClient::~FakeWebClient() {
  for (auto& p : pending_) Finish(*p.request, 0, {}, WebErrorKind::Aborted, "web client closed");
}

void FakeWebClient::Route(const std::string& url, Answer answer) {
  auto& answers = exact_[url];
  answers.clear();
  answers.push_back(std::move(answer));
}

void FakeWebClient::QueueAnswer(const std::string& url, Answer answer) {
  exact_[url].push_back(std::move(answer));
}

void FakeWebClient::RouteIgnoringQuery(const std::string& urlWithoutQuery, Answer answer) {
  ignoringQuery_[urlWithoutQuery] = std::move(answer);
}

void FakeWebClient::ClearRoutes() {
  exact_.clear();
  ignoringQuery_.clear();
}

// Uses up a queued answer. With A and B queued for a URL, the first request gets A and removes it;
// the second and all later ones get B.
std::optional<FakeWebClient::Answer> FakeWebClient::Take(const std::string& url) {
  if (auto it = exact_.find(url); it != exact_.end() && !it->second.empty()) {
    auto& answers = it->second;
    // Must be a copy: pop_front() below destroys the element it came from.
    Answer answer = answers.front();
    // The last answer stays for every later request.
    if (answers.size() > 1) answers.pop_front();
    return answer;
  }
  const std::string base = url.substr(0, url.find_first_of("?#"));
  if (auto it = ignoringQuery_.find(base); it != ignoringQuery_.end()) return it->second;
  return std::nullopt;
}

std::shared_ptr<WebRequest> FakeWebClient::Start(const char* method, const std::string& url,
                                                 const FormFields* fields, const RequestOptions& options) {
  Call call{method, url, fields ? *fields : FormFields{}, fields ? FormBody(*fields) : std::string{},
            options};
  calls_.push_back(std::move(call));

  auto request = std::make_shared<WebRequest>(method, url);
  std::string why;
  if (!IsWebUrl(url, &why)) {
    // Refused at once, as the real client does.
    Finish(*request, 0, {}, WebErrorKind::BadUrl, why);
    return request;
  }

  const double now = Now();
  const double timeout = EffectiveTimeout(options);
  Pending p;
  p.request = request;
  p.due = now;
  // The answer is taken from its queue here, even if the request later times out or is aborted.
  if (const std::optional<Answer> answer = Take(url)) {
    const double delay = std::max(0.0, answer->delaySeconds);
    // A delay equal to the timeout still gets its answer. With a timeout of 10, a delay of 15 is
    // due at now + 10 as a Timeout, while a delay of 10 is delivered.
    if (delay > timeout) {
      p.due = now + timeout;
      p.kind = WebErrorKind::Timeout;
      std::ostringstream message;
      message << "timed out after " << timeout << " s";
      p.error = message.str();
    } else {
      p.due = now + delay;
      if (!answer->transportError.empty()) {
        p.kind = WebErrorKind::Transport;
        // status stays 0, as no answer arrived.
        p.error = answer->transportError;
      } else if (answer->body.size() > options.maxBytes) {
        // The status is kept but the body is dropped. A body of exactly maxBytes still passes.
        p.status = answer->status;
        p.kind = WebErrorKind::TooLarge;
        p.error = "answer larger than " + std::to_string(options.maxBytes) + " bytes";
      } else {
        p.status = answer->status;
        p.body = answer->body;
      }
    }
  } else {
    // due is still now, so this error arrives at the next Poll() and not from the starting call.
    p.kind = WebErrorKind::NoRoute;
    p.error = "no route for " + url;
  }
  pending_.push_back(std::move(p));
  return request;
}

std::shared_ptr<WebRequest> FakeWebClient::Get(const std::string& url, RequestOptions options) {
  return Start("GET", url, nullptr, options);
}

std::shared_ptr<WebRequest> FakeWebClient::PostForm(const std::string& url, const FormFields& fields,
                                                    RequestOptions options) {
  return Start("POST", url, &fields, options);
}

void FakeWebClient::Poll() {
  const double now = Now();
  // Due ones complete in the order they were started.
  std::vector<Pending> due;
  // Aborted requests leave the list here too, however far off their due time. The stable partition
  // keeps both groups in start order: at time 5, entries due at 6, 5 and 3 leave the first waiting
  // and finish the other two in that order.
  auto keep = std::stable_partition(pending_.begin(), pending_.end(),
                                    [now](const Pending& p) { return !p.request->IsDone() && p.due > now; });
  std::move(keep, pending_.end(), std::back_inserter(due));
  pending_.erase(keep, pending_.end());
  for (auto& p : due) {
    if (p.request->IsDone()) continue;  // aborted
    // None only means that nothing failed on the way: a scripted 404 still becomes an HttpStatus
    // error in FinishAnswer(), with its body.
    if (p.kind == WebErrorKind::None) {
      FinishAnswer(*p.request, p.status, std::move(p.body));
    } else {
      Finish(*p.request, p.status, std::move(p.body), p.kind, std::move(p.error));
    }
  }
}

// Aborted requests stay in pending_ until the next Poll(), so its size alone would count too many.
std::size_t FakeWebClient::InFlight() const {
  return static_cast<std::size_t>(
      std::count_if(pending_.begin(), pending_.end(), [](const Pending& p) { return !p.request->IsDone(); }));
}

}  // namespace bw
