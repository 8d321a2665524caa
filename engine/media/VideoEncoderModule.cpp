/*
 * Opens a shared library at run time and hands out its function table only if the interface
 * version matches. Load does its work once and remembers the outcome, while Present only looks at
 * the file system.
 */
#include "engine/media/VideoEncoderModule.h"

#include <dlfcn.h>

#include <string>
#include <system_error>

#include "engine/media/VideoEncoder.h"

#ifndef BW_VIDEO_ENCODER_MODULE
#error "BW_VIDEO_ENCODER_MODULE (the module's file name) comes from the build"
#endif

namespace bw {

// Empty when the link cannot be read, which makes Present false and Load fail.
std::filesystem::path VideoEncoderModule::BesideProgram() {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || program.empty()) return {};
  return program.parent_path() / BW_VIDEO_ENCODER_MODULE;
}

VideoEncoderModule::VideoEncoderModule(std::filesystem::path file)
    : file_(file.empty() ? BesideProgram() : std::move(file)) {}

VideoEncoderModule::~VideoEncoderModule() {
  // Only drops the reference: it was loaded with RTLD_NODELETE, since FFmpeg's codec
  // libraries may leave threads or exit handlers behind that need their code.
  if (handle_) dlclose(handle_);
}

bool VideoEncoderModule::Present() const {
  std::error_code ec;
  return !file_.empty() && std::filesystem::is_regular_file(file_, ec);
}

const BwVideoEncoderApi* VideoEncoderModule::Load() {
  // A failure is remembered too: later calls return null and leave the first error in place.
  if (tried_) return api_;
  tried_ = true;
  if (file_.empty()) {
    error_ = "the program's folder is unknown";
    return nullptr;
  }
  // RTLD_NOW makes missing symbols fail here, with a message, rather than at a call in the middle
  // of a take.
  handle_ = dlopen(file_.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle_) {
    const char* why = dlerror();
    error_ = why ? why : "cannot load " + file_.string();
    return nullptr;
  }
  auto entry = reinterpret_cast<VideoEncoderEntryPoint>(dlsym(handle_, kVideoEncoderEntryPoint));
  const BwVideoEncoderApi* api = entry ? entry() : nullptr;
  // The version is the table's first member, so it can be checked before relying on the rest of
  // the layout.
  if (!api)
    error_ = file_.string() + " has no " + kVideoEncoderEntryPoint;
  else if (api->version != kVideoEncoderApiVersion)
    error_ = file_.string() + " is of another build (interface " + std::to_string(api->version) + ", not " +
             std::to_string(kVideoEncoderApiVersion) + ")";
  else
    api_ = api;
  return api_;
}

}  // namespace bw
