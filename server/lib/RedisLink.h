#pragma once
// One Redis node: connecting, a pool of idle connections, sending a command or a
// server-side script, and reading the answers.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "server/lib/ListenAddress.h"

struct redisContext;
struct redisReply;

namespace bws {

struct RedisReplyFree {
  void operator()(redisReply* r) const;
};
using RedisReply = std::unique_ptr<redisReply, RedisReplyFree>;

struct RedisContextFree {
  void operator()(redisContext* c) const;
};
using RedisContext = std::unique_ptr<redisContext, RedisContextFree>;

// A script's text and its digest, sent by digest and by text when Redis has forgotten it.
struct RedisScript {
  explicit RedisScript(const char* text) : body(text) {}
  const char* body;
  std::string sha;  // filled by the first RedisLink::Load
};

// The text of a string, status or integer answer; empty for anything else.
std::string ReplyText(const redisReply* r);
// Throws std::runtime_error for an error answer.
void ThrowOnError(const RedisReply& r);
bool IsArray(const redisReply* r);
bool IsError(const redisReply* r);
bool IsNil(const redisReply* r);
// The text of an error answer; empty for anything else.
std::string ErrorText(const redisReply* r);
std::size_t Elements(const redisReply* r);
const redisReply* Element(const redisReply* r, std::size_t i);
bool IsInteger(const redisReply* r, long long* value = nullptr);
// True when the connection can no longer be used.
bool Broken(const redisContext* c);
int SocketOf(const redisContext* c);

// One command and its answer; throws when the connection fails.
RedisReply Send(redisContext* c, const std::vector<std::string>& args);
// Queues a command to go out with the next read (pipelining); ReadReply takes the answers in order.
void Append(redisContext* c, const std::vector<std::string>& args);
RedisReply ReadReply(redisContext* c);
// Writes out what Append queued without waiting for answers, so several nodes work at once.
void Flush(redisContext* c);

// A connection split between writers and one reader: the writers send commands formatted
// ahead (AppendCommandText, WriteAll) and never touch the context's buffers; the reader
// alone reads the socket (ReadSome) and takes the answers (BufferedReply).
void AppendCommandText(std::string& out, const std::vector<std::string>& args);
// Writes all of `data` to the socket, waiting while it is full; false when it failed.
bool WriteAll(redisContext* c, std::string_view data);
// Ends the socket both ways, so a reader waiting on it returns at once.
void ShutDown(redisContext* c);
// Moves what the socket holds into the context's reply reader: waits for it unless `wait` is
// false. Bytes read, 0 when nothing waited (without `wait`), -1 when the connection failed or
// ended, -2 when (with `wait`) it stayed silent for the context's time-out.
long ReadSome(redisContext* c, bool wait);
// The next whole answer read so far, or null; throws on a stream that is not Redis's protocol.
RedisReply BufferedReply(redisContext* c);

// EVALSHA, and EVAL when Redis answers that it does not know the script (a restart).
RedisReply RunScript(redisContext* c, const RedisScript& script, const std::vector<std::string>& args);

class RedisLink {
 public:
  explicit RedisLink(ListenAddress address) : address_(std::move(address)) {}
  RedisLink(const RedisLink&) = delete;
  RedisLink& operator=(const RedisLink&) = delete;

  // "host:port", for messages.
  std::string Name() const;
  const ListenAddress& Address() const { return address_; }
  // A new connection; throws std::runtime_error when Redis cannot be reached.
  RedisContext Connect() const;
  // An idle connection, or a new one; give it back when it still works.
  RedisContext Take();
  void GiveBack(RedisContext c);

  // On a pooled connection; an error answer throws.
  RedisReply Command(const std::vector<std::string>& args);
  RedisReply Script(const RedisScript& script, const std::vector<std::string>& args);
  // Makes Redis know the script (and fills its digest).
  void Load(RedisScript& script);

 private:
  template <class F>
  RedisReply Pooled(F&& f);
  ListenAddress address_;
  std::mutex mutex_;
  std::vector<RedisContext> idle_;
};

}  // namespace bws
