#pragma once
// The operator's pages: the boards as HTML (anyone on the service's address may read
// them) and the mission and challenge lists, editable after a login with the operator
// token. The token is compared, never echoed, stored in a cookie or logged; a login
// gets a random session with its own form secret against cross-site posts.
#include <memory>
#include <string>

namespace bws {

class Router;
class ScoreStore;

class OperatorPage {
 public:
  OperatorPage(ScoreStore& store, std::string token);
  ~OperatorPage();
  OperatorPage(const OperatorPage&) = delete;
  OperatorPage& operator=(const OperatorPage&) = delete;
  void Register(Router& router);

  static constexpr int kRowsPerPage = 50;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bws
