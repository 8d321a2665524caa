#pragma once
// The room manager of online races: connects, joins or creates a room of two, trades
// names and pictures with the other player, runs the start hand-shake that gives each
// device a live-picture stream object, and ends the race when one player crashes,
// leaves or loses the connection.
//
// Remote calls are taken only from the player who may send them: the join answer, the
// kick, the server sync and the start only from the master; the client sync only from
// the other player; a join request once per player. Arguments are checked by type, and
// a call repeated is harmless.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/services/RoomClient.h"

namespace bw {
class GameObject;
class Image;
class Camera;
class Texture;
}  // namespace bw

class NetworkMagnager : public bw::Component {
  BW_COMPONENT(NetworkMagnager, bw::Component)
 public:
  static constexpr int kViewId = 1;
  static constexpr const char* kGameVersion = "v1.0";
  static constexpr int kRoomPlayers = 2;
  // Pictures as they may arrive from the other player.
  static constexpr std::size_t kMaxAvatarBytes = 64 * 1024;
  static constexpr int kMaxAvatarSide = 256;

  bw::Handle<bw::GameObject> messageFindBox;
  // Templates of the two stream objects; their names are the names the service knows.
  bw::Handle<bw::GameObject> tranSyncServer, tranSyncClient;
  bw::Handle<bw::Image> imageShowLive;
  bw::Handle<bw::Camera> cameraRender;
  bw::Handle<bw::GameObject> syncWrite, syncRead;
  // The room box of the lobby, refreshed when the player list changes (may be none).
  bw::Handle<bw::GameObject> roomBox;
  std::shared_ptr<bw::Texture> receiveImage;

  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<NetworkMagnager>& m);
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void Update() override;

  // The manager of the current scene, or none.
  static NetworkMagnager* Current();

  // Forgets the remembered region and connects when not connected.
  void Connect();
  // Matchmaking's requests; false when the service refused to take them.
  bool JoinRandom();
  bool CreateMatchRoom();
  // The lobby's requests.
  bool CreateNamedRoom(const std::string& name);
  bool JoinNamedRoom(const std::string& name);

  void SyncAvatar();
  void StartGame();
  void KickPlayer();
  void CancelRoom();
  void ResetRoom();
  void DisconectNetwork();

  // Where the hand-shake stands, for the boxes and tests.
  bool RaceStarting() const { return starting_; }
  bw::RoomClient& Client() const;

 private:
  void OnRoomEvent(const bw::RoomEvent& e);
  void OnRemoteCall(const bw::RoomEvent& e);
  void OnCreated();
  void OnJoined();
  void OnOtherLeft();
  void OnDisconnected();
  void OnObjectMade(const bw::NetObject& object);
  void OnObjectGone(const bw::NetObject& object);

  void AskJoinRoom(const bw::RoomEvent& e);
  void SendJoinRoom(const bw::RoomEvent& e);
  void SendKickPlayer(const bw::RoomEvent& e);
  void SendSyncAvatar(const bw::RoomEvent& e);
  void SendNullAvatar(const bw::RoomEvent& e);
  void SendSyncServer(const bw::RoomEvent& e);
  void SendSyncClient(const bw::RoomEvent& e);
  void SendStartGame(const bw::RoomEvent& e);

  bool FromMaster(const bw::RoomEvent& e) const;
  bool FromOther(const bw::RoomEvent& e) const;
  // Makes this device's stream object from the template and sets it up as writer.
  bool MakeWriter(const bw::GameObject* templ);
  // Sets up the opponent's copy made from that template as reader; false when none came.
  bool SetUpReader(const bw::GameObject* templ);
  void RefreshBoxes();
  void HideFindBox();
  void ClearRoomState();

  bw::RoomClient* client_ = nullptr;
  bw::Subscription subscription_;
  // The opponent's stream objects on this device, by the service's object id.
  std::map<int, bw::Handle<bw::GameObject>> copies_;
  int writeObjectId_ = 0;
  std::set<int> askedToJoin_;
  bool matchCreatePending_ = false;
  bool leaveOnJoin_ = false;
  bool starting_ = false;
  bool syncServerDone_ = false;
  bool syncClientDone_ = false;
  bool started_ = false;
  bool leavingAfterCrash_ = false;
};
