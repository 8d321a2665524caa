/*
 * Runs the curl-backed web client against a real HTTP server on the loopback address and checks
 * what each request reports at its end: kind of error, status, body and the number still in
 * flight. The fixture registers the handlers and only then starts the server thread. Tests start
 * requests and drive them from their own thread by alternating Wait and Poll until IsDone.
 * Handlers run on the server's side, so a posted form comes back to the test through seenPost
 * under seenMutex, and /slow stays blocked until ReleaseHeld.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>

#include "engine/web/CurlWebClient.h"
#include "engine/web/UrlEncode.h"
#include "tests/engine/web/LocalServer.h"

namespace bw {
namespace {

// Every byte value once, zeros included, so a text-only path would show.
std::string AllBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  return s;
}

// One post as /form saw it, kept in several shapes because httplib's multimap sorts by name and so
// cannot show the order in which the fields were sent.
struct SeenPost {
  std::string contentType;
  std::string body;
  std::vector<std::pair<std::string, std::string>> fieldsInOrder;  // from the raw body
  std::multimap<std::string, std::string> parsed;                  // httplib's own parse
};

class CurlWebClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failure here leaves SetUp at once, and gtest then skips the test body.
    ASSERT_TRUE(server.Bound());
    auto& http = server.Http();
    http.Get("/text", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello from the server", "text/plain");
    });
    http.Get("/bytes", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(AllBytes(), "application/octet-stream");
    });
    http.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("nothing here", "text/plain");
    });
    http.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      // The release is never reset, so after ReleaseHeld any later /slow request is answered
      // without blocking.
      server.Hold();
      res.set_content("late", "text/plain");
    });
    http.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(64 * 1024, 'x'), "text/plain");
    });
    // No Content-Length: the cap has to be enforced while the body streams in.
    http.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [](std::size_t, httplib::DataSink& sink) {
        const std::string chunk(1024, 'y');
        // 64 chunks of 1024 bytes make 65536, the same size as /big, so one cap suits both paths.
        for (int i = 0; i < 64; ++i) {
          // A failed write means the client has gone, as it may once its cap is hit; returning
          // false ends the answer.
          if (!sink.write(chunk.data(), chunk.size())) return false;
        }
        // Sends the closing chunk. Without it httplib would call this provider again for more
        // data.
        sink.done();
        return true;
      });
    });
    http.Get("/to-text", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/text"); });
    http.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("file:///etc/hostname");
    });
    http.Post("/form", [this](const httplib::Request& req, httplib::Response& res) {
      SeenPost seen;
      seen.contentType = req.get_header_value("Content-Type");
      seen.body = req.body;
      // Split first, decode afterwards: in a%26b=x%3Dy%26z the encoded separators survive the
      // split, which gives the pair "a&b" and "x=y&z".
      httplib::detail::split(
          req.body.data(), req.body.data() + req.body.size(), '&', [&](const char* b, const char* e) {
            std::string pair(b, e);
            // Only the first '=' separates. With none, eq is npos, so the whole piece becomes the
            // name and the value is empty.
            const auto eq = pair.find('=');
            seen.fieldsInOrder.emplace_back(
                httplib::detail::decode_url(pair.substr(0, eq), true),
                eq == std::string::npos ? "" : httplib::detail::decode_url(pair.substr(eq + 1), true));
          });
      seen.parsed.insert(req.params.begin(), req.params.end());
      {
        // Stored before the response is filled in, so a test that has seen the request finish
        // finds seenPost complete.
        std::lock_guard lock(seenMutex);
        seenPost = std::move(seen);
      }
      res.set_content("posted", "text/plain");
    });
    server.Start();
  }

  // Bounded: at most ~20 s even if the client never finishes.
  bool PollUntilDone(const WebRequest& request) {
    for (int i = 0; i < 2000 && !request.IsDone(); ++i) {
      client.Wait(10);
      client.Poll();
    }
    return request.IsDone();
  }

  test::LocalServer server;
  // Guards seenPost, which /form writes on a server thread and the test thread reads.
  std::mutex seenMutex;
  SeenPost seenPost;
  CurlWebClient client;  // after the server: closes its connections first
};

TEST_F(CurlWebClientTest, GetGivesTextAndBytes) {
  auto text = client.Get(server.Url("/text"));
  auto bytes = client.Get(server.Url("/bytes"));
  // Neither request may finish inside Get, so both still count before the first Poll.
  EXPECT_EQ(client.InFlight(), 2u);
  ASSERT_TRUE(PollUntilDone(*text));
  ASSERT_TRUE(PollUntilDone(*bytes));

  EXPECT_FALSE(text->HasError()) << text->Error();
  EXPECT_EQ(text->Status(), 200);
  EXPECT_EQ(text->Text(), "hello from the server");

  EXPECT_FALSE(bytes->HasError()) << bytes->Error();
  const std::string expected = AllBytes();
  EXPECT_EQ(bytes->Bytes(), std::vector<std::uint8_t>(expected.begin(), expected.end()));
  EXPECT_EQ(bytes->Text(), expected);
  EXPECT_EQ(client.InFlight(), 0u);
}

TEST_F(CurlWebClientTest, PostFormSendsFieldsEncodedInOrder) {
  // The names are deliberately out of alphabetical order, and the values cover UTF-8, both
  // separators, a literal plus, an empty value and characters that must stay as they are.
  const FormFields fields = {
      {"zeta", "first field, though it sorts last"},
      {"name", "Tiếng Việt"},
      {"a&b", "x=y&z"},
      {"plus", "1+1 = 2"},
      {"empty", ""},
      {"alpha", "~-._ kept"},
  };
  auto request = client.PostForm(server.Url("/form"), fields);
  ASSERT_TRUE(PollUntilDone(*request));
  ASSERT_FALSE(request->HasError()) << request->Error();
  EXPECT_EQ(request->Text(), "posted");

  std::lock_guard lock(seenMutex);
  EXPECT_EQ(seenPost.contentType, "application/x-www-form-urlencoded");
  // A space must be sent as %20 and a real plus as %2B, since form decoders read a bare '+' as a
  // space.
  EXPECT_EQ(seenPost.body,
            "zeta=first%20field%2C%20though%20it%20sorts%20last"
            "&name=Ti%E1%BA%BFng%20Vi%E1%BB%87t"
            "&a%26b=x%3Dy%26z"
            "&plus=1%2B1%20%3D%202"
            "&empty="
            "&alpha=~-._%20kept");
  EXPECT_EQ(seenPost.fieldsInOrder, fields);
  // Both sides are sorted by name here, so this checks only that a stock parser recovers the
  // content; the comparison before it is the one that proves the order.
  EXPECT_EQ(seenPost.parsed, (std::multimap<std::string, std::string>(fields.begin(), fields.end())));
}

TEST_F(CurlWebClientTest, HttpErrorStatusIsAnErrorWithItsBody) {
  auto request = client.Get(server.Url("/missing"));
  ASSERT_TRUE(PollUntilDone(*request));
  EXPECT_TRUE(request->HasError());
  EXPECT_EQ(request->ErrorKind(), WebErrorKind::HttpStatus);
  EXPECT_EQ(request->Status(), 404);
  EXPECT_EQ(request->Error(), "HTTP 404");
  EXPECT_EQ(request->Text(), "nothing here");
}

TEST_F(CurlWebClientTest, TimeOutEndsWithError) {
  RequestOptions options;
  // The handler is held, so nothing but this time-out can end the request.
  options.timeoutSeconds = 0.3;
  auto request = client.Get(server.Url("/slow"), options);
  ASSERT_TRUE(PollUntilDone(*request));
  // Must come after the polling: released earlier, the handler could answer before the time-out.
  server.ReleaseHeld();
  EXPECT_EQ(request->ErrorKind(), WebErrorKind::Timeout) << request->Error();
  EXPECT_FALSE(request->Error().empty());
  EXPECT_TRUE(request->Text().empty());
}

TEST_F(CurlWebClientTest, AnswerOverTheCapIsRefused) {
  for (const char* path : {"/big", "/big-chunked"}) {
    SCOPED_TRACE(path);
    RequestOptions options;
    options.maxBytes = 1000;
    auto request = client.Get(server.Url(path), options);
    ASSERT_TRUE(PollUntilDone(*request));
    EXPECT_EQ(request->ErrorKind(), WebErrorKind::TooLarge) << request->Error();
    EXPECT_TRUE(request->Text().empty());
  }
  // The same answers fit a cap that is large enough.
  auto fits = client.Get(server.Url("/big-chunked"), RequestOptions{10, 64 * 1024});
  // The cap equals the body's 65536 bytes exactly, so this also shows that the limit is inclusive.
  ASSERT_TRUE(PollUntilDone(*fits));
  EXPECT_FALSE(fits->HasError()) << fits->Error();
  EXPECT_EQ(fits->Text().size(), 64u * 1024u);
}

TEST_F(CurlWebClientTest, RedirectsStayOnHttp) {
  auto followed = client.Get(server.Url("/to-text"));
  auto toFile = client.Get(server.Url("/to-file"));
  ASSERT_TRUE(PollUntilDone(*followed));
  ASSERT_TRUE(PollUntilDone(*toFile));
  EXPECT_FALSE(followed->HasError()) << followed->Error();
  EXPECT_EQ(followed->Text(), "hello from the server");
  // BadUrl is for an address the caller passes in; a forbidden redirect target turns up during the
  // transfer and counts as Transport.
  EXPECT_EQ(toFile->ErrorKind(), WebErrorKind::Transport);
  EXPECT_TRUE(toFile->Text().empty());
}

TEST_F(CurlWebClientTest, NonWebAddressIsRefusedAtOnce) {
  for (const std::string url : {"ftp://127.0.0.1/file", "file:///etc/hostname", "gopher://127.0.0.1/",
                                "127.0.0.1/text", "", "http://", "http:///path", "http://127.0.0.1/a b"}) {
    SCOPED_TRACE(url);
    // No Poll follows: a refused address must give a request that is already done, and one that
    // never counts as in flight.
    auto request = client.Get(url);
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->ErrorKind(), WebErrorKind::BadUrl);
    auto post = client.PostForm(url, {{"a", "b"}});
    EXPECT_TRUE(post->IsDone());
    EXPECT_EQ(post->ErrorKind(), WebErrorKind::BadUrl);
  }
  EXPECT_EQ(client.InFlight(), 0u);
}

TEST_F(CurlWebClientTest, AbortStopsTheTransfer) {
  auto request = client.Get(server.Url("/slow"));
  // Gives the transfer a chance to get under way before the abort. It cannot finish, because the
  // handler is held.
  client.Poll();
  EXPECT_EQ(client.InFlight(), 1u);
  request->Abort();
  EXPECT_TRUE(request->IsDone());
  EXPECT_EQ(request->ErrorKind(), WebErrorKind::Aborted);
  EXPECT_EQ(client.InFlight(), 0u);
  // Polling after the abort, and releasing twice, must leave the aborted state alone.
  client.Poll();
  request->Release();
  request->Release();
  // Lets the held handler answer while the client is polled for /text, which is when a late body
  // could reach the aborted request.
  server.ReleaseHeld();
  // Still aborted: the late answer must not overwrite it.
  auto after = client.Get(server.Url("/text"));
  ASSERT_TRUE(PollUntilDone(*after));
  EXPECT_EQ(request->ErrorKind(), WebErrorKind::Aborted);
  EXPECT_TRUE(request->Text().empty());
}

TEST_F(CurlWebClientTest, ClosingTheClientAbortsRunningRequests) {
  // The request is returned out of the lambda and outlives its client, whose destructor runs on
  // the way out. That destructor has to finish the request, as nobody can poll it afterwards.
  auto request = [&] {
    CurlWebClient local;
    auto r = local.Get(server.Url("/slow"));
    local.Poll();
    return r;
  }();
  server.ReleaseHeld();
  EXPECT_TRUE(request->IsDone());
  EXPECT_EQ(request->ErrorKind(), WebErrorKind::Aborted);
}

TEST_F(CurlWebClientTest, RefusedConnectionIsTransportError) {
  // A port nobody listens on: bound without listen(), then closed.
  int freePort = -1;
  {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The port in addr is zero, so the kernel picks a free one and getsockname reads it back. If
    // either call fails, freePort stays -1 and the assertion stops the test after the socket is
    // closed.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
      freePort = ntohs(addr.sin_port);
    }
    ::close(fd);
  }
  ASSERT_GT(freePort, 0);
  auto request = client.Get("http://127.0.0.1:" + std::to_string(freePort) + "/");
  ASSERT_TRUE(PollUntilDone(*request));
  EXPECT_EQ(request->ErrorKind(), WebErrorKind::Transport);
  // No response ever arrived, so there is no HTTP status to report.
  EXPECT_EQ(request->Status(), 0);
  EXPECT_FALSE(request->Error().empty());
}

}  // namespace
}  // namespace bw
