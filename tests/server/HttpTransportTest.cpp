// The server's HTTP layer as a client on the wire sees it: keep-alive, closing when asked,
// refusals of what does not parse or is too big, and the form's decoding.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/base/Percent.h"
#include "server/lib/Http.h"
#include "tests/server/LiveServer.h"

namespace {

// One connection to the server; reads with a generous bound of real time on loopback.
class Wire {
 public:
  explicit Wire(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  }
  ~Wire() { ::close(fd_); }
  Wire(const Wire&) = delete;
  Wire& operator=(const Wire&) = delete;

  void Send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;  // the server may close early on a refused request
      sent += static_cast<std::size_t>(n);
    }
  }
  // One whole answer (headers and a Content-Length body), or what came before the close.
  std::string Answer() {
    while (true) {
      const std::size_t end = buffer_.find("\r\n\r\n");
      if (end != std::string::npos) {
        std::size_t length = 0;
        const std::size_t at = buffer_.find("Content-Length: ");
        if (at != std::string::npos && at < end) length = std::stoul(buffer_.substr(at + 16));
        if (buffer_.size() >= end + 4 + length) {
          std::string answer = buffer_.substr(0, end + 4 + length);
          buffer_.erase(0, end + 4 + length);
          return answer;
        }
      }
      if (!ReadMore()) return std::exchange(buffer_, {});
    }
  }
  // True when the server has closed the connection (nothing more to read).
  bool Closed() {
    while (ReadMore()) {
    }
    return closed_;
  }

 private:
  bool ReadMore() {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) return false;
    char chunk[4096];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
  int fd_ = -1;
  std::string buffer_;
  bool closed_ = false;
};

std::string Form(const std::string& path, const std::string& body, const std::string& extra = "") {
  return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
         extra + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string Status(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }
std::string Body(const std::string& answer) { return answer.substr(answer.find("\r\n\r\n") + 4); }

int PortOf(const bwtest::LiveServer& server) { return std::stoi(server.Host().substr(server.Host().rfind(':') + 1)); }

const std::string kPost =
    "table=useBrindlewick&idUser=wire&name=Ann+B%20C%zz&avatar=Null&score=42&country=VN&win=0&lose=0&fail=0";
const std::string kBoard = "table=useBrindlewick&limit=30";

TEST(HttpTransport, OneConnectionCarriesManyRequestsAndClosesWhenAsked) {
  bwtest::LiveServer server("sqlite");
  Wire wire(PortOf(server));
  wire.Send(Form("/PostScoreKx.php", kPost));
  auto posted = wire.Answer();
  EXPECT_EQ(Status(posted), "HTTP/1.1 200 OK");
  EXPECT_EQ(Body(posted), "Done");
  // '+' and "%20" are spaces; an escape that is not one stays as sent.
  wire.Send(Form("/GetScoreKx.php", kBoard));
  EXPECT_EQ(Body(wire.Answer()), "Ann B C%zz;Null;42");
  wire.Send(Form("/GetScoreKx.php", kBoard, "Connection: close\r\n"));
  EXPECT_EQ(Body(wire.Answer()), "Ann B C%zz;Null;42");
  EXPECT_TRUE(wire.Closed());
}

TEST(HttpTransport, WhatDoesNotParseOrIsTooBigIsRefused) {
  bwtest::LiveServer server("sqlite");
  struct Case {
    const char* what;
    std::string request;
    std::string status;
  };
  const std::string huge = kPost + "&pad=" + std::string(70 * 1024, 'x');
  const Case cases[] = {
      {"an unknown path", Form("/Nothing.php", kBoard), "HTTP/1.1 404 Not Found"},
      {"a known path with another method",
       "GET /PostScoreKx.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
      {"a body over 64 KiB", Form("/PostScoreKx.php", huge), "HTTP/1.1 413 Payload Too Large"},
      {"a request line that is not HTTP", "HELLO THERE\r\n\r\n", "HTTP/1.1 400 Bad Request"},
  };
  for (const auto& c : cases) {
    Wire wire(PortOf(server));
    wire.Send(c.request);
    EXPECT_EQ(Status(wire.Answer()), c.status) << c.what;
  }
  EXPECT_TRUE(server.Store().Board(bws::BoardQuery{}).empty());
}

TEST(HttpTransport, ParamsComeFromTheQueryThenAFormBody) {
  bws::HttpRequest req;
  req.target = "/operator?board=country&country=V%4E&page";
  req.headers = {{"content-type", "Application/X-WWW-Form-Urlencoded; charset=utf-8"}};
  req.body = "a=1&&a=2&b=%2";
  bws::ParseRequestParams(req);
  EXPECT_EQ(req.path, "/operator");
  EXPECT_EQ(req.Param("country"), "VN");
  EXPECT_EQ(req.ParamCount("page"), 1u);
  EXPECT_EQ(req.ParamCount("a"), 2u);
  EXPECT_EQ(req.Param("a"), "1");
  EXPECT_EQ(req.Param("b"), "%2");
  // Any other body is not a form.
  req.headers = {{"Content-Type", "text/plain"}};
  bws::ParseRequestParams(req);
  EXPECT_EQ(req.ParamCount("a"), 0u);
  EXPECT_EQ(bw::UrlEncode("a b/é~"), "a%20b%2F%C3%A9~");
}

}  // namespace
