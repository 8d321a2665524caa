#pragma once
// Problems found while reading content. Loading goes on past an error and collects
// them all, so one pass of the checker reports every broken file and field.
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace bw {

// Where in a file a problem is (a JSON pointer), worked out only when there is one;
// empty stands for the whole file.
using PathOfError = std::function<std::string()>;

struct ContentError {
  std::string file;     // the content file as opened
  std::string path;     // where inside it, as a JSON pointer ("/children/2/fields/size"); may be empty
  std::string message;
  // "file: path: message"
  std::string ToString() const;
};

class ContentErrors {
 public:
  // A flood of errors from one broken file tells no more than the first few hundred.
  static constexpr std::size_t kMaxErrors = 1000;

  void Add(std::string file, std::string path, std::string message);
  void Append(const ContentErrors& other);

  const std::vector<ContentError>& all() const { return errors_; }
  // Every error counts, including those dropped past the cap.
  std::size_t size() const { return errors_.size() + dropped_; }
  bool empty() const { return size() == 0; }
  std::size_t dropped() const { return dropped_; }
  void Clear();

  // One line per error.
  void Print(std::ostream& out) const;
  std::string ToString() const;

 private:
  std::vector<ContentError> errors_;
  std::size_t dropped_ = 0;
};

}  // namespace bw
