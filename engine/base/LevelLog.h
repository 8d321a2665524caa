#pragma once
// Levelled log lines for the server programs: "2027-01-04T10:00:00Z warn: text".
// Header-only, so a server links no engine code for it. One line is one write to
// stderr, so lines from several threads never interleave.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string_view>

namespace bw::levellog {

enum class Level { Debug = 0, Info = 1, Warn = 2, Error = 3, Off = 4 };

inline std::atomic<int>& Threshold() {
  static std::atomic<int> threshold{static_cast<int>(Level::Info)};
  return threshold;
}

inline void SetLevel(Level level) { Threshold().store(static_cast<int>(level)); }

inline bool Enabled(Level level) { return static_cast<int>(level) >= Threshold().load(); }

inline const char* Name(Level level) {
  switch (level) {
    case Level::Debug: return "debug";
    case Level::Info: return "info";
    case Level::Warn: return "warn";
    case Level::Error: return "error";
    case Level::Off: break;
  }
  return "off";
}

// "debug", "info", "warn", "error" or "off"; false for anything else.
inline bool Parse(std::string_view text, Level& out) {
  for (Level l : {Level::Debug, Level::Info, Level::Warn, Level::Error, Level::Off}) {
    if (text == Name(l)) {
      out = l;
      return true;
    }
  }
  return false;
}

__attribute__((format(printf, 2, 3))) inline void Write(Level level, const char* format, ...) {
  if (!Enabled(level)) return;
  char line[2048];
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  int n = static_cast<int>(std::strftime(line, sizeof line, "%Y-%m-%dT%H:%M:%SZ ", &utc));
  n += std::snprintf(line + n, sizeof line - n, "%s: ", Name(level));
  va_list args;
  va_start(args, format);
  int body = std::vsnprintf(line + n, sizeof line - n - 1, format, args);
  va_end(args);
  if (body < 0) body = 0;
  n += body;
  if (n > static_cast<int>(sizeof line) - 2) n = static_cast<int>(sizeof line) - 2;
  line[n++] = '\n';
  std::fwrite(line, 1, static_cast<size_t>(n), stderr);
}

}  // namespace bw::levellog

#define BW_LOG_DEBUG(...) ::bw::levellog::Write(::bw::levellog::Level::Debug, __VA_ARGS__)
#define BW_LOG_INFO(...) ::bw::levellog::Write(::bw::levellog::Level::Info, __VA_ARGS__)
#define BW_LOG_WARN(...) ::bw::levellog::Write(::bw::levellog::Level::Warn, __VA_ARGS__)
#define BW_LOG_ERROR(...) ::bw::levellog::Write(::bw::levellog::Level::Error, __VA_ARGS__)
