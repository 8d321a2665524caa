// The curl client against servers that break the protocol on purpose: it must stop at
// its caps and time-outs, report errors rather than partial answers, refuse to leave
// http(s), and never hand the bytes of one exchange to another on a kept-alive
// connection. No sleeps: a server that never finishes is ended by the client's time-out.
#include <gtest/gtest.h>

#include <string>

#include "engine/web/CurlWebClient.h"
#include "tests/engine/web/RawServer.h"

namespace bw {
namespace {

using test::RawServer;

// A stale answer a broken server leaves on the connection.
const std::string kStale = RawServer::Answer("stale");

bool Script(const RawServer::Request& r, int fd, RawServer& server) {
  const std::string& p = r.path;
  if (p == "/ok") return RawServer::Send(fd, RawServer::Answer("ok " + std::to_string(r.connection)));
  if (p == "/first") return RawServer::Send(fd, RawServer::Answer("first"));
  if (p == "/second") return RawServer::Send(fd, RawServer::Answer("second"));
  // More than the Content-Length: stale answers glued on, more than the client reads at
  // once (so some are still on the connection however the reads fall) and less than
  // its receive window (so all of it arrives).
  if (p == "/over-length") {
    std::string extra;
    while (extra.size() < 32 * 1024) extra += kStale;
    return RawServer::Send(fd, RawServer::Answer("first") + extra) && server.Delivered(fd);
  }
  // Bytes past the length that are not HTTP at all.
  if (p == "/over-length-garbage") {
    return RawServer::Send(fd, RawServer::Answer("first") + std::string(32 * 1024, 'g') + "\r\n\r\n") &&
           server.Delivered(fd);
  }
  // A second answer, sent later on its own, that nobody asked for.
  if (p == "/unasked") {
    return RawServer::Send(fd, RawServer::Answer("first")) && RawServer::Send(fd, kStale) && server.Delivered(fd);
  }
  if (p == "/huge-chunked") {
    if (!RawServer::Send(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")) return false;
    const std::string chunk = "4000\r\n" + std::string(0x4000, 'h') + "\r\n";
    while (!server.Stopping() && RawServer::Send(fd, chunk)) {
    }
    return false;
  }
  if (p == "/huge-length") {
    if (!RawServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 10000000000\r\n\r\n")) return false;
    const std::string block(0x4000, 'h');
    while (!server.Stopping() && RawServer::Send(fd, block)) {
    }
    return false;
  }
  if (p == "/huge-no-length") {  // ends by closing, as HTTP/1.0 servers do
    if (!RawServer::Send(fd, "HTTP/1.0 200 OK\r\n\r\n")) return false;
    const std::string block(0x4000, 'h');
    while (!server.Stopping() && RawServer::Send(fd, block)) {
    }
    return false;
  }
  if (p == "/drip") {  // part of the body, then nothing more
    RawServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nd");
    server.HoldUntilEnd();
    return false;
  }
  if (p == "/silent") {
    server.HoldUntilEnd();
    return false;
  }
  if (p == "/drip-headers") {
    RawServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-");
    server.HoldUntilEnd();
    return false;
  }
  if (p == "/cut-chunked") {  // the connection ends inside the chunked body
    RawServer::Send(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n10\r\npart");
    return false;
  }
  if (p == "/cut-chunked-at-boundary") {  // ends between chunks, no last chunk
    RawServer::Send(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n");
    return false;
  }
  if (p == "/cut-length") {
    RawServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b");
    return false;
  }
  if (p == "/bad-chunk-size") {
    RawServer::Send(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n");
    return false;
  }
  if (p == "/not-http") {
    RawServer::Send(fd, "SSH-2.0-OpenSSH\r\n");
    return false;
  }
  if (p.rfind("/to/", 0) == 0) {  // redirect to the rest of the path
    return RawServer::Send(fd, "HTTP/1.1 302 Found\r\nLocation: " + p.substr(4) + "\r\nContent-Length: 0\r\n\r\n");
  }
  if (p == "/loop") return RawServer::Send(fd, "HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n");
  return RawServer::Send(fd, RawServer::Answer("no such page", "404 Not Found"));
}

class HostileServerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.Bound()); }

  // Bounded: at most ~20 s even if the client never finishes.
  bool PollUntilDone(const WebRequest& request) {
    for (int i = 0; i < 2000 && !request.IsDone(); ++i) {
      client.Wait(10);
      client.Poll();
    }
    return request.IsDone();
  }
  std::shared_ptr<WebRequest> GetDone(const std::string& path, RequestOptions options = {}) {
    auto request = client.Get(server.Url(path), options);
    EXPECT_TRUE(PollUntilDone(*request)) << path;
    return request;
  }

  RawServer server{[this](const RawServer::Request& r, int fd) { return Script(r, fd, server); }};
  CurlWebClient client;  // after the server: closes its connections first
};

TEST_F(HostileServerTest, AnswersOverTheCapStopAtTheCap) {
  for (const char* path : {"/huge-chunked", "/huge-length", "/huge-no-length"}) {
    SCOPED_TRACE(path);
    auto request = GetDone(path, RequestOptions{10, 256 * 1024});
    EXPECT_EQ(request->ErrorKind(), WebErrorKind::TooLarge) << request->Error();
    EXPECT_TRUE(request->Text().empty());
  }
  EXPECT_EQ(GetDone("/second")->Text(), "second");
}

TEST_F(HostileServerTest, AServerThatStallsEndsAtTheTimeOut) {
  for (const char* path : {"/drip", "/silent", "/drip-headers"}) {
    SCOPED_TRACE(path);
    auto request = GetDone(path, RequestOptions{0.3, 1024});
    EXPECT_EQ(request->ErrorKind(), WebErrorKind::Timeout) << request->Error();
    EXPECT_TRUE(request->Text().empty());
  }
}

TEST_F(HostileServerTest, CutOffOrMalformedBodiesAreErrorsNotPartialAnswers) {
  for (const char* path : {"/cut-chunked", "/cut-chunked-at-boundary", "/cut-length", "/bad-chunk-size", "/not-http"}) {
    SCOPED_TRACE(path);
    auto request = GetDone(path);
    EXPECT_EQ(request->ErrorKind(), WebErrorKind::Transport) << request->Error();
    EXPECT_FALSE(request->Error().empty());
    EXPECT_TRUE(request->Text().empty()) << request->Text();
  }
}

TEST_F(HostileServerTest, RedirectsLeaveNeitherHttpNorTheirLimit) {
  const std::string self = server.Url("/second");
  for (const std::string target :
       {"file:///etc/passwd", "file://localhost/etc/hostname", "ftp://127.0.0.1/", "gopher://127.0.0.1/",
        "dict://127.0.0.1/", "scp://127.0.0.1/x", "smb://127.0.0.1/x", "telnet://127.0.0.1/", "ldap://127.0.0.1/",
        "data:text/plain,inline", "javascript:alert(1)"}) {
    SCOPED_TRACE(target);
    auto request = GetDone("/to/" + target);
    EXPECT_TRUE(request->HasError());
    EXPECT_NE(request->Status(), 200);
    EXPECT_NE(request->Text(), "inline");
    EXPECT_EQ(request->Text().find("root:"), std::string::npos);
  }
  auto loop = GetDone("/loop");
  EXPECT_EQ(loop->ErrorKind(), WebErrorKind::Transport) << loop->Error();
  // An http redirect is still followed.
  auto followed = GetDone("/to/" + self);
  EXPECT_FALSE(followed->HasError()) << followed->Error();
  EXPECT_EQ(followed->Text(), "second");
}

// A broken answer leaves bytes on the kept-alive connection; the next request to the
// same server must get its own answer, whatever was left there.
TEST_F(HostileServerTest, BytesLeftOnAConnectionNeverReachTheNextRequest) {
  int handled = 0;
  for (const char* path : {"/over-length", "/over-length-garbage", "/unasked"}) {
    SCOPED_TRACE(path);
    auto first = GetDone(path);
    EXPECT_FALSE(first->HasError()) << first->Error();
    EXPECT_EQ(first->Text(), "first");
    server.WaitHandled(++handled);  // the leftovers are on the client's side
    auto second = GetDone("/second");
    ++handled;
    EXPECT_FALSE(second->HasError()) << second->Error();
    EXPECT_EQ(second->Text(), "second");
    EXPECT_EQ(second->Status(), 200);
  }
}

// A well-behaved server keeps one connection for a series of requests.
TEST_F(HostileServerTest, CleanAnswersStillShareTheConnection) {
  for (int i = 0; i < 3; ++i) {
    auto request = GetDone("/ok");
    EXPECT_EQ(request->Text(), "ok 1");
  }
  EXPECT_EQ(server.Connections(), 1);
}

}  // namespace
}  // namespace bw
