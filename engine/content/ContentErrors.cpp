/*
 * Keeps errors up to a cap and only counts those beyond it, so memory stays bounded while the
 * total stays right. Printing ends with the number left out.
 */
#include "engine/content/ContentErrors.h"

#include <sstream>

namespace bw {

std::string ContentError::ToString() const {
  std::string s = file;
  if (!path.empty()) s += ": " + path;
  s += ": " + message;
  return s;
}

void ContentErrors::Add(std::string file, std::string path, std::string message) {
  if (errors_.size() >= kMaxErrors) {
    ++dropped_;
    return;
  }
  errors_.push_back({std::move(file), std::move(path), std::move(message)});
}

void ContentErrors::Append(const ContentErrors& other) {
  // With 990 errors held, 20 more fill the last 10 places and add 10 to the dropped count; what
  // the other list dropped comes on top.
  for (const auto& e : other.errors_) Add(e.file, e.path, e.message);
  dropped_ += other.dropped_;
}

void ContentErrors::Clear() {
  errors_.clear();
  dropped_ = 0;
}

void ContentErrors::Print(std::ostream& out) const {
  for (const auto& e : errors_) out << e.ToString() << '\n';
  if (dropped_ > 0) out << "... and " << dropped_ << " more errors\n";
}

std::string ContentErrors::ToString() const {
  std::ostringstream s;
  Print(s);
  return s.str();
}

}  // namespace bw
