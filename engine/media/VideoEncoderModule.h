#pragma once
// Finds the video encoder module and opens it on first use, so that FFmpeg's libraries
// are loaded only by a program that records.
#include <filesystem>
#include <string>

struct BwVideoEncoderApi;

namespace bw {

class VideoEncoderModule {
 public:
  // `file` empty: the module beside the running program.
  explicit VideoEncoderModule(std::filesystem::path file = {});
  ~VideoEncoderModule();
  VideoEncoderModule(const VideoEncoderModule&) = delete;
  VideoEncoderModule& operator=(const VideoEncoderModule&) = delete;

  const std::filesystem::path& File() const { return file_; }
  // The file is there; whether it loads is known only once it is loaded.
  bool Present() const;
  // Loads the module the first time: its table (engine/media/VideoEncoder.h), or nullptr
  // when it cannot be loaded, and Error() says why.
  const BwVideoEncoderApi* Load();
  const std::string& Error() const { return error_; }

  // The module's file in the running program's folder.
  static std::filesystem::path BesideProgram();

 private:
  std::filesystem::path file_;
  void* handle_ = nullptr;
  const BwVideoEncoderApi* api_ = nullptr;
  bool tried_ = false;
  std::string error_;
};

}  // namespace bw
