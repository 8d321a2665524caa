/*
 * Wraps hiredis calls in owning pointers and turns failures into exceptions. A connection is used
 * in one of two ways: through the context's own buffers (Send, Append, Flush, ReadReply), or with
 * ready-made text written straight to the socket while another thread feeds and empties the reply
 * reader (AppendCommandText, WriteAll, ReadSome, BufferedReply). RedisLink lends connections from
 * a pool of idle ones guarded by its mutex, and connects outside that lock. An error answer leaves
 * a connection usable, whereas a failed connection must not return to the pool.
 */
#include "server/lib/RedisLink.h"

#include <hiredis/hiredis.h>
#include <sys/socket.h>

#include <cerrno>

#include <stdexcept>
#include <string_view>

namespace bws {

void RedisReplyFree::operator()(redisReply* r) const { freeReplyObject(r); }
void RedisContextFree::operator()(redisContext* c) const { redisFree(c); }

std::string ReplyText(const redisReply* r) {
  if (!r) return {};
  // The explicit length keeps text that holds zero bytes whole.
  if (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS) return std::string(r->str, r->len);
  if (r->type == REDIS_REPLY_INTEGER) return std::to_string(r->integer);
  return {};
}

void ThrowOnError(const RedisReply& r) {
  // Reads through `r` unchecked, so the answer must not be null.
  if (r->type == REDIS_REPLY_ERROR) throw std::runtime_error("Redis: " + std::string(r->str, r->len));
}

bool IsArray(const redisReply* r) { return r && r->type == REDIS_REPLY_ARRAY; }
bool IsError(const redisReply* r) { return r && r->type == REDIS_REPLY_ERROR; }
bool IsNil(const redisReply* r) { return !r || r->type == REDIS_REPLY_NIL; }
std::string ErrorText(const redisReply* r) { return IsError(r) ? std::string(r->str, r->len) : std::string(); }
std::size_t Elements(const redisReply* r) { return IsArray(r) ? r->elements : 0; }
// No bounds check: `r` must be an array and `i` below Elements(r).
const redisReply* Element(const redisReply* r, std::size_t i) { return r->element[i]; }
bool IsInteger(const redisReply* r, long long* value) {
  if (!r || r->type != REDIS_REPLY_INTEGER) return false;
  // `value` is written only for an integer answer; otherwise the caller's variable keeps what it
  // held.
  if (value) *value = r->integer;
  return true;
}
bool Broken(const redisContext* c) { return c->err != 0; }
int SocketOf(const redisContext* c) { return c->fd; }

namespace {

bool IsNoScript(const redisReply* r) {
  return r && r->type == REDIS_REPLY_ERROR && std::string_view(r->str, r->len).rfind("NOSCRIPT", 0) == 0;
}

// Holds pointers into the strings of `args`, not copies, so `args` must outlive it and stay
// unchanged.
struct Argv {
  explicit Argv(const std::vector<std::string>& args) {
    texts.reserve(args.size());
    lengths.reserve(args.size());
    for (const auto& a : args) {
      texts.push_back(a.data());
      lengths.push_back(a.size());
    }
  }
  int Count() const { return static_cast<int>(texts.size()); }
  std::vector<const char*> texts;
  std::vector<std::size_t> lengths;
};

std::vector<std::string> ScriptArgs(const char* verb, const std::string& script, const std::vector<std::string>& args) {
  std::vector<std::string> all;
  all.reserve(args.size() + 3);
  // The "0" is the number of keys, so the script finds every argument in ARGV: {"a", "b"} becomes
  // EVALSHA, digest, 0, a, b.
  all.insert(all.end(), {verb, script, "0"});
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

}  // namespace

RedisReply Send(redisContext* c, const std::vector<std::string>& args) {
  Argv argv(args);
  // Takes the next answer on the connection, so the answers to commands queued earlier must have
  // been read first. Null means the connection failed; an error answer is returned like any other.
  RedisReply r(static_cast<redisReply*>(redisCommandArgv(c, argv.Count(), argv.texts.data(), argv.lengths.data())));
  if (!r) throw std::runtime_error(std::string("Redis: ") + c->errstr);
  return r;
}

void Append(redisContext* c, const std::vector<std::string>& args) {
  Argv argv(args);
  if (redisAppendCommandArgv(c, argv.Count(), argv.texts.data(), argv.lengths.data()) != REDIS_OK) {
    throw std::runtime_error(std::string("Redis: ") + c->errstr);
  }
}

RedisReply ReadReply(redisContext* c) {
  void* reply = nullptr;
  // Writes out what is still queued before it waits, so a Flush beforehand is optional.
  if (redisGetReply(c, &reply) != REDIS_OK || !reply) throw std::runtime_error(std::string("Redis: ") + c->errstr);
  return RedisReply(static_cast<redisReply*>(reply));
}

void Flush(redisContext* c) {
  int done = 0;
  while (!done) {
    // One call may write only part of the buffer; `done` turns 1 once it is empty.
    if (redisBufferWrite(c, &done) != REDIS_OK) throw std::runtime_error(std::string("Redis: ") + c->errstr);
  }
}

void AppendCommandText(std::string& out, const std::vector<std::string>& args) {
  Argv argv(args);
  char* text = nullptr;
  const int n = redisFormatCommandArgv(&text, argv.Count(), argv.texts.data(), argv.lengths.data());
  if (n < 0 || !text) throw std::runtime_error("Redis: cannot format a command");
  out.append(text, static_cast<std::size_t>(n));
  redisFreeCommand(text);
}

bool WriteAll(redisContext* c, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL makes a closed peer an error here instead of a SIGPIPE, which by default ends
    // the process.
    const ssize_t n = ::send(c->fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // Part of a command may be out already, so after false the connection cannot carry another
    // one.
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The descriptor stays open until the context is freed, so a thread still reading it does not meet
// a reused number.
void ShutDown(redisContext* c) { ::shutdown(c->fd, SHUT_RDWR); }

long ReadSome(redisContext* c, bool wait) {
  char buffer[16 * 1024];
  for (;;) {
    const ssize_t n = ::recv(c->fd, buffer, sizeof buffer, wait ? 0 : MSG_DONTWAIT);
    if (n > 0) {
      // Feeding only stores the bytes; they are parsed when BufferedReply asks for an answer.
      if (redisReaderFeed(c->reader, buffer, static_cast<std::size_t>(n)) != REDIS_OK) return -1;
      return static_cast<long>(n);
    }
    if (n < 0 && errno == EINTR) continue;
    // The same error has two meanings: without `wait` nothing was there, with it the socket's
    // receive time-out ran out.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return wait ? -2 : 0;
    return -1;  // ended or failed
  }
}

RedisReply BufferedReply(redisContext* c) {
  void* reply = nullptr;
  // An answer that is only partly there gives OK and null; its bytes stay in the reader until more
  // are fed.
  if (redisReaderGetReply(c->reader, &reply) != REDIS_OK) {
    throw std::runtime_error(std::string("Redis: ") + (c->reader->errstr[0] ? c->reader->errstr : "protocol error"));
  }
  return RedisReply(static_cast<redisReply*>(reply));
}

RedisReply RunScript(redisContext* c, const RedisScript& script, const std::vector<std::string>& args) {
  RedisReply r = Send(c, ScriptArgs("EVALSHA", script.sha, args));
  // NOSCRIPT means that nothing ran, so sending the text cannot apply the script twice.
  if (IsNoScript(r.get())) r = Send(c, ScriptArgs("EVAL", script.body, args));
  return r;
}

std::string RedisLink::Name() const { return address_.host + ":" + std::to_string(address_.port); }

RedisContext RedisLink::Connect() const {
  timeval timeout{2, 0};
  RedisContext c(redisConnectWithTimeout(address_.host.c_str(), address_.port, timeout));
  // hiredis returns null only when it could not allocate a context; other failures are set in
  // `err`.
  if (!c || c->err) {
    throw std::runtime_error("cannot reach Redis at " + Name() + ": " + (c ? c->errstr : "out of memory"));
  }
  // Five seconds for each later read or write, against two for connecting; this is the silence
  // ReadSome reports as -2.
  redisSetTimeout(c.get(), timeval{5, 0});
  return c;
}

RedisContext RedisLink::Take() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      RedisContext c = std::move(idle_.back());
      idle_.pop_back();
      return c;
    }
  }
  // Reached with the lock released, so a slow connect does not hold up threads that take or give
  // back.
  return Connect();
}

void RedisLink::GiveBack(RedisContext c) {
  // Returning here closes the connection, since `c` is owned by this call. One given back must
  // have no unread answers, or its next user would take them for its own.
  if (!c || c->err) return;
  std::lock_guard lock(mutex_);
  idle_.push_back(std::move(c));
}

// A connection that failed is dropped, one that answered with an error is kept.
template <class F>
RedisReply RedisLink::Pooled(F&& f) {
  RedisContext c = Take();
  // If `f` throws, `c` is closed on the way out and never reaches the pool.
  RedisReply r = f(c.get());
  GiveBack(std::move(c));
  ThrowOnError(r);
  return r;
}

RedisReply RedisLink::Command(const std::vector<std::string>& args) {
  return Pooled([&](redisContext* c) { return Send(c, args); });
}

RedisReply RedisLink::Script(const RedisScript& script, const std::vector<std::string>& args) {
  return Pooled([&](redisContext* c) { return RunScript(c, script, args); });
}

void RedisLink::Load(RedisScript& script) {
  std::string sha = ReplyText(Command({"SCRIPT", "LOAD", script.body}).get());
  // The first node loaded sets the digest and later ones must match it. Nothing locks `script`, so
  // loads of the same one must not overlap.
  if (script.sha.empty()) script.sha = sha;
  if (sha != script.sha) throw std::runtime_error("Redis at " + Name() + " gives a script another digest");
}

}  // namespace bws
