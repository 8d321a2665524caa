#pragma once
// The run video: the main page's record, pause, resume, stop and share buttons over the
// current VideoRecorder. Every operation does nothing and answers false until the
// recorder reports that it can record.
#include <memory>

#include "engine/scene/Component.h"
#include "engine/services/VideoRecorder.h"

namespace bw {
class Texture;
}

class Recorder : public bw::Component {
  BW_COMPONENT(Recorder, bw::Component)
 public:
  static inline Recorder* Instance = nullptr;

  bool isEnable = false;
  bool isAvailableVideo = false;  // recorded and not yet uploaded

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  // A world that ends takes its objects down without callbacks: the pointer goes too.
  ~Recorder() override { if (Instance == this) Instance = nullptr; }

  bool StartRecord();
  bool PauseRecord();
  bool ResumeRecord();
  bool StopRecord();
  // A take still going is stopped first, so the video shared is complete.
  bool ShareRecord();
  bool TakeThumbnail();
  bool PlayRecord();
  // Thumbnails are drawn into this texture (scaled to its size); null clears it.
  void SetThumbnail(std::shared_ptr<bw::Texture> texture);
  const std::shared_ptr<bw::Texture>& thumbnail() const { return thumbnail_; }

 private:
  void OnEvent(const bw::RecorderEvent& e);

  bw::Subscription events_;
  std::shared_ptr<bw::Texture> thumbnail_;
};
