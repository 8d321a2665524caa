#include "engine/web/CurlWebClient.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <vector>

#include "engine/web/UrlEncode.h"

namespace bw {
namespace {

constexpr long kMaxRedirects = 5;
constexpr const char* kUserAgent = "Brindlewick/0.1";

void GlobalInitOnce() {
  // Never cleaned up: other clients may live until exit.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

struct CurlWebClient::Impl {
  struct Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::shared_ptr<WebRequest> request;
    std::string postBody;  // curl reads it in place: must outlive the transfer
    std::string body;
    std::size_t maxBytes = 0;
    bool tooLarge = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Impl* owner = nullptr;
    curl_socket_t socket = CURL_SOCKET_BAD;  // the connection its request went out on

    ~Transfer() {
      if (easy) curl_easy_cleanup(easy);
      if (headers) curl_slist_free_all(headers);
    }
  };

  CURLM* multi = nullptr;
  std::vector<std::unique_ptr<Transfer>> transfers;
  // Sockets curl opened through us: requests sent on each, and of those the ones
  // whose transfer still runs.
  struct SocketUse {
    int requests = 0;
    int running = 0;
  };
  std::map<curl_socket_t, SocketUse> sockets;

  static curl_socket_t OnOpenSocket(void* user, curlsocktype, curl_sockaddr* address) {
    auto* im = static_cast<Impl*>(user);
    const curl_socket_t fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (fd != CURL_SOCKET_BAD) im->sockets[fd] = {};
    return fd;
  }

  static int OnCloseSocket(void* user, curl_socket_t fd) {
    auto* im = static_cast<Impl*>(user);
    im->sockets.erase(fd);
    // The number may come back for another socket.
    for (auto& t : im->transfers)
      if (t->socket == fd) t->socket = CURL_SOCKET_BAD;
    return ::close(fd);
  }

  void LeaveSocket(Transfer& t) {
    if (auto it = sockets.find(t.socket); it != sockets.end() && it->second.running > 0) --it->second.running;
    t.socket = CURL_SOCKET_BAD;
  }

  // Called on a connection just before a request goes out on it. Between exchanges an
  // HTTP/1 server has nothing to say: bytes (or an end) already waiting on a reused
  // connection that no other request is using are left over from an earlier answer
  // (past its length, or an answer nobody asked for), and would be read as this
  // request's answer. Such a connection is shut down here; the request then fails to
  // go out and curl, as for any reused connection that died, sends it on a new one.
  static int OnPrerequest(void* user, char*, char* localIp, int, int localPort) {
    auto* t = static_cast<Transfer*>(user);
    Impl& im = *t->owner;
    im.LeaveSocket(*t);  // a redirect moves on from its earlier connection
    for (auto& [fd, use] : im.sockets) {
      if (!IsLocalEnd(fd, localIp, localPort)) continue;
      if (use.requests > 0 && use.running == 0) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) != 0) ::shutdown(fd, SHUT_RDWR);
      }
      ++use.requests;
      ++use.running;
      t->socket = fd;
      break;
    }
    return CURL_PREREQFUNC_OK;
  }

  static bool IsLocalEnd(curl_socket_t fd, const char* ip, int port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return false;
    char text[INET6_ADDRSTRLEN] = {};
    int ownPort = -1;
    if (address.ss_family == AF_INET) {
      const auto* a = reinterpret_cast<const sockaddr_in*>(&address);
      ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
      ownPort = ntohs(a->sin_port);
    } else if (address.ss_family == AF_INET6) {
      const auto* a = reinterpret_cast<const sockaddr_in6*>(&address);
      ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
      ownPort = ntohs(a->sin6_port);
    }
    return ownPort == port && ip && std::strcmp(ip, text) == 0;
  }

  static std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // body.size() never passes maxBytes, so the subtraction cannot wrap.
    if (n > t->maxBytes - t->body.size()) {
      t->tooLarge = true;
      return 0;  // makes curl stop the transfer with a write error
    }
    t->body.append(data, n);
    return n;
  }

  void Remove(Transfer* t) {
    curl_multi_remove_handle(multi, t->easy);
    LeaveSocket(*t);
    auto it = std::find_if(transfers.begin(), transfers.end(),
                           [t](const std::unique_ptr<Transfer>& p) { return p.get() == t; });
    if (it != transfers.end()) transfers.erase(it);
  }

  std::shared_ptr<WebRequest> Start(const char* method, const std::string& url, const FormFields* fields,
                                    const RequestOptions& options) {
    auto request = std::make_shared<WebRequest>(method, url);
    std::string why;
    if (!IsWebUrl(url, &why)) {
      Finish(*request, 0, {}, WebErrorKind::BadUrl, why);
      return request;
    }

    auto t = std::make_unique<Transfer>();
    t->request = request;
    t->owner = this;
    t->maxBytes = options.maxBytes;
    t->easy = curl_easy_init();
    if (!t->easy) {
      Finish(*request, 0, {}, WebErrorKind::Transport, "curl_easy_init failed");
      return request;
    }
    CURL* e = t->easy;
    if (curl_easy_setopt(e, CURLOPT_URL, url.c_str()) != CURLE_OK) {
      Finish(*request, 0, {}, WebErrorKind::BadUrl, "malformed address");
      return request;
    }
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(e, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::OnWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &Impl::OnOpenSocket);
    curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(e, CURLOPT_CLOSESOCKETFUNCTION, &Impl::OnCloseSocket);
    curl_easy_setopt(e, CURLOPT_CLOSESOCKETDATA, this);
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &Impl::OnPrerequest);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, t.get());

    const double timeout = EffectiveTimeout(options);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, std::max(1L, static_cast<long>(std::ceil(timeout * 1000))));
    // Refuses early when the server announces a length over the cap.
    if (options.maxBytes > 0) {
      const auto cap = static_cast<curl_off_t>(
          std::min<std::size_t>(options.maxBytes, std::numeric_limits<curl_off_t>::max()));
      curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, cap);
    }

    if (fields) {
      t->postBody = FormBody(*fields);
      curl_easy_setopt(e, CURLOPT_POST, 1L);
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->postBody.c_str());
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->postBody.size()));
      t->headers = curl_slist_append(t->headers, "Content-Type: application/x-www-form-urlencoded");
      // A server that never sends "100 Continue" would cost a second per post.
      t->headers = curl_slist_append(t->headers, "Expect:");
      curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    }

    if (curl_multi_add_handle(multi, e) != CURLM_OK) {
      Finish(*request, 0, {}, WebErrorKind::Transport, "curl_multi_add_handle failed");
      return request;
    }
    transfers.push_back(std::move(t));
    return request;
  }

  void Complete(Transfer* t, CURLcode result) {
    WebRequest& request = *t->request;
    long status = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    if (t->tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
      Finish(request, status, {}, WebErrorKind::TooLarge,
             "answer larger than " + std::to_string(t->maxBytes) + " bytes");
    } else if (result == CURLE_OPERATION_TIMEDOUT) {
      Finish(request, status, {}, WebErrorKind::Timeout,
             t->errorBuffer[0] ? t->errorBuffer : curl_easy_strerror(result));
    } else if (result != CURLE_OK) {
      std::string message = curl_easy_strerror(result);
      if (t->errorBuffer[0]) message += std::string(": ") + t->errorBuffer;
      Finish(request, status, {}, WebErrorKind::Transport, std::move(message));
    } else {
      FinishAnswer(request, status, std::move(t->body));
    }
  }
};

CurlWebClient::CurlWebClient() : impl_(std::make_unique<Impl>()) {
  GlobalInitOnce();
  impl_->multi = curl_multi_init();
}

CurlWebClient::~CurlWebClient() {
  for (auto& t : impl_->transfers) {
    curl_multi_remove_handle(impl_->multi, t->easy);
    Finish(*t->request, 0, {}, WebErrorKind::Aborted, "web client closed");
  }
  impl_->transfers.clear();
  if (impl_->multi) curl_multi_cleanup(impl_->multi);
}

std::shared_ptr<WebRequest> CurlWebClient::Get(const std::string& url, RequestOptions options) {
  return impl_->Start("GET", url, nullptr, options);
}

std::shared_ptr<WebRequest> CurlWebClient::PostForm(const std::string& url, const FormFields& fields,
                                                    RequestOptions options) {
  return impl_->Start("POST", url, &fields, options);
}

void CurlWebClient::Poll() {
  Impl& im = *impl_;
  // Requests aborted since the last frame: drop their transfers first.
  for (std::size_t i = im.transfers.size(); i-- > 0;) {
    if (im.transfers[i]->request->IsDone()) im.Remove(im.transfers[i].get());
  }
  if (im.transfers.empty()) return;

  int running = 0;
  curl_multi_perform(im.multi, &running);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(im.multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    const CURLcode result = msg->data.result;
    char* priv = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
    auto* t = reinterpret_cast<Impl::Transfer*>(priv);
    if (!t) continue;
    im.Complete(t, result);
    im.Remove(t);
  }
}

std::size_t CurlWebClient::InFlight() const {
  return static_cast<std::size_t>(
      std::count_if(impl_->transfers.begin(), impl_->transfers.end(),
                    [](const std::unique_ptr<Impl::Transfer>& t) { return !t->request->IsDone(); }));
}

void CurlWebClient::Wait(int maxMilliseconds) {
  if (InFlight() == 0) return;
  curl_multi_poll(impl_->multi, nullptr, 0, std::max(0, maxMilliseconds), nullptr);
}

}  // namespace bw
