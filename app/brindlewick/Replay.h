#pragma once
// A recorded run: the seed, the date the game believed it was, digests of the content and
// of the program, every input event by frame, and what the run ended with.
#include <iosfwd>
#include <string>
#include <vector>

#include "app/brindlewick/InputFeed.h"

struct Recording {
  unsigned long long seed = 1;
  std::string contentDigest, codeDigest;
  int year = 2026, month = 1, day = 1;
  double seconds = 0;
  int runs = 0;
  long long frames = 0;
  std::vector<InputEvent> events;
  std::vector<std::string> results;                        // the JSON lines, times left out
  std::vector<std::pair<std::string, std::string>> saved;  // saved values at the end
};

// Hex digests: every file of the content folder (paths and bytes), and the running program.
std::string ContentDigest();
std::string CodeDigest();

void WriteRecording(const std::string& file, const Recording& r);
// What WriteRecording writes, as text (a replay on its way to the server).
std::string RecordingText(const Recording& r);
// Throws std::runtime_error naming the file and the line when it cannot be read.
Recording ReadRecording(const std::string& file);
// The same from a stream (an uploaded replay); `name` stands for the file in the errors.
Recording ParseRecording(std::istream& in, const std::string& name);
