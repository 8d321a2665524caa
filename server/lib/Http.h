#pragma once
// Requests and answers as the service's handlers see them, and the table of routes. The
// transport (LeaderboardServer) reads requests, runs the routes and writes the answers.
//
// A route runs in one of three ways, since a few event threads serve every connection and
// a handler that waits stalls all the connections of its thread:
//  - quick: on the connection's thread, never waiting on disk or network; it may decline
//    (return false), and the request then goes to the route's slow handler;
//  - slow: on a pool of worker threads, free to wait;
//  - deferred: on the connection's thread, starting work that answers later, from any
//    thread, through the `Respond` it was given.
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bws {

using HttpFields = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string peer;    // the client's IP address, as text
  std::string method;  // "GET", "POST", ...
  std::string target;  // as sent: the path and any query
  std::string path;    // the target up to any '?'
  HttpFields headers;
  std::string body;
  // The query's parameters, then a form body's fields (application/x-www-form-urlencoded),
  // decoded, in the order sent.
  HttpFields params;

  // The first header of that name (any case), or empty.
  std::string Header(std::string_view name) const;
  std::size_t ParamCount(std::string_view name) const;
  // The first parameter of that name, or empty.
  std::string Param(std::string_view name) const;
};

struct HttpResponse {
  int status = 200;
  std::string body;
  std::string contentType = "text/plain; charset=utf-8";
  HttpFields headers;  // besides Content-Type and Content-Length

  void SetContent(std::string text, std::string type);
  void SetHeader(std::string name, std::string value);
  void Redirect(std::string location, int code = 303);
};

// Sends the answer of a deferred route; call it once, from any thread. After the server has
// stopped it does nothing.
using Respond = std::function<void(HttpResponse)>;

// While one lives on a thread, the answers that thread gives through Respond are held and
// handed to their event threads together when it ends: one hand-over (and wake-up) per event
// thread for a whole batch of stored posts instead of one per answer. Nested ones join the
// outermost.
class AnswerBatch {
 public:
  AnswerBatch();
  ~AnswerBatch();
  AnswerBatch(const AnswerBatch&) = delete;
  AnswerBatch& operator=(const AnswerBatch&) = delete;

  struct Held;

 private:
  Held* held_ = nullptr;  // null when an outer batch holds the answers
};

// Work a handler leaves for the end of its event thread's round: the thread runs it once it
// has read every request at hand, before it waits for more, so work that many requests of
// one round share (writing their posts) is done once for all of them. The same `key` is
// run once a round. Called on any other thread, `work` runs at once.
void AtRoundEnd(void* key, void (*work)(void*));

// Whether this thread is one of the event threads that serve the connections.
bool OnEventThread();

// A socket a handler keeps to another service (a store's connection to its database), read
// on the event thread that made the watch: `readable` runs on that thread, between its
// requests, whenever something comes in on the socket (it must read until the socket would
// block: what it leaves is not told again), until it returns false or the watch is
// destroyed. Destroy a watch on its thread, or once the server has stopped. The socket
// stays the caller's. Null on any other thread.
class SocketWatch {
 public:
  virtual ~SocketWatch() = default;
};
std::unique_ptr<SocketWatch> WatchReadable(int fd, std::function<bool()> readable);

using QuickHandler = std::function<bool(const HttpRequest&, HttpResponse&)>;
using SlowHandler = std::function<void(const HttpRequest&, HttpResponse&)>;
using DeferredHandler = std::function<void(const HttpRequest&, Respond)>;

struct Route {
  QuickHandler quick;
  SlowHandler slow;
  DeferredHandler deferred;
  std::string path;  // as registered: what the access log names the route by
};

class Router {
 public:
  // `slow` answers what `quick` declines; a quick route without one answers 503.
  void Quick(std::string method, std::string path, QuickHandler quick, SlowHandler slow = {});
  void Slow(std::string method, std::string path, SlowHandler slow);
  void Deferred(std::string method, std::string path, DeferredHandler deferred);
  // Null when nothing serves that method and path.
  const Route* Find(std::string_view method, std::string_view path) const;

 private:
  struct Entry {
    std::string method, path;
    Route route;
  };
  void Add(std::string method, std::string path, Route route);
  std::vector<Entry> entries_;
};

// The answer to a request whose handler failed: 500 "Error", with the request's path and
// what went wrong logged (the path only: form bodies carry player identifiers; at most a
// line a second, with a count of the ones left out).
HttpResponse FailedAnswer(std::string_view path, std::exception_ptr error);

// Fills `path` and `params` from `target`, `body` and the Content-Type header.
void ParseRequestParams(HttpRequest& request);
// Percent-decoding of a query or form part ('+' is a space); a malformed escape stays as sent.
std::string UrlDecode(std::string_view text);

}  // namespace bws
