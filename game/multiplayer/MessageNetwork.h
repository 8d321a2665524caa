#pragma once
// The lobby box: player and room names, the list of open rooms (at most 10 entries
// copied from the "Item" template), create and join buttons with their quick messages;
// and the room box of the room joined from it.
#include <string>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Routine.h"

namespace bw {
class GameObject;
class Image;
class InputField;
class Text;
}  // namespace bw

class MessageNetwork : public bw::Component {
  BW_COMPONENT(MessageNetwork, bw::Component)
 public:
  static constexpr int kListedRooms = 10;

  bw::Handle<bw::GameObject> contentFullA, contentFullB, loadingTextA, loadingTextB;
  bw::Handle<bw::InputField> inputNamePlay, inputNameRoom;
  bw::Handle<bw::GameObject> contentListRoom;
  bw::Handle<bw::GameObject> quickMessageBox;
  bw::Handle<bw::Text> textContentMessage;
  bw::Color originColorPlay, originColorRoom;
  bw::Handle<bw::GameObject> panelNetwork, panelRanking;
  // The ranking tab: the multiplayer board built from its template under contentFullB.
  bw::Handle<bw::GameObject> listTempMultiPlayer;
  bw::Vec3 pointListMultiPlayer{0, 0, 0};
  bw::Handle<bw::GameObject> panelTopMultiPlayer;
  bool statusPost = false;

  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<MessageNetwork>& m);

  void CallStart();
  void UpdateRooms();
  bool CheckAndSavePlay();
  bool CheckAndSaveRoom();
  void ButtonCreateRoom();
  void ButtonJoinRandom();
  void ButtonJoinSelect(std::string nameRoom);
  void ShowQuickMessage(const std::string& messageInput, float timeHide);
  void HideQuickMessage();
  void ReturnColorPlay();
  void ReturnColorRoom();
  void ButtonCloseBox();
  void ButtonNetwork();
  void ButtonRanking();
  // Posts the score (which carries the race counters), then fetches the board.
  void StartLoadRanking();

 private:
  bw::Routine PostDataMultiplayer(int generation);
  bw::Routine LoadImageMultiplayer(bw::Handle<bw::Image> slot, std::string url, int generation);
  int rankingGeneration_ = 0;
  bool CheckAndSave(bw::InputField* input, std::string& into, void (*save)(), const char* restore);
  bool shownOnce_ = false;
};

// One entry of the lobby's room list.
class ButtonRoom : public bw::Component {
  BW_COMPONENT(ButtonRoom, bw::Component)
 public:
  std::string nameRoom = "Room1";
  bw::Handle<bw::GameObject> networkManagerBox;

  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<ButtonRoom>& m);
  void ClickButton();
};

class ButtonStatus;

class MessageRoom : public bw::Component {
  BW_COMPONENT(MessageRoom, bw::Component)
 public:
  bw::Handle<bw::Text> textTitleMessage, nameCompetitor;
  bw::Handle<ButtonStatus> butKick, butStart;

  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<MessageRoom>& m);

  void CallStart();
  void ResetDefault();
  void UpdateStatus();
  void ButtonKick();
  void ButtonStart();
  void ButtonClose();
};
