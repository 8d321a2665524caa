#pragma once
// The missions box and the challenge box: twins that fetch one offer each from the web
// service, show it, and let the player accept or abandon it. Both sit on the main page's
// object, which asks them to prepare at every run reset; the box they fill is `messageBox`.
#include <memory>
#include <string>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"

namespace bw {
class Text;
class Image;
class WebRequest;
}  // namespace bw
class TextList;

class OfferController : public bw::Component {
  BW_COMPONENT(OfferController, bw::Component)
 public:
  bw::Handle<bw::GameObject> messageBox;
  bw::Handle<bw::GameObject> parentContent;
  bw::Handle<bw::Image> imageButApplyCancel;
  bw::Color colorApply{0.2f, 0.75f, 0.2f, 1};
  bw::Color colorCancel{0.85f, 0.2f, 0.2f, 1};
  float requestTime = 0.1f;
  float maxTime = 10;
  bw::Handle<bw::Text> textTitle, textInfo, textNote, textNoContent, textApplyCancel;

  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<OfferController>& m);
  void OnDisable() override;

  void StartShowMessage(bool updateLanguages);
  void UpdateLanguage();
  void HandleFailLoad();
  void SetValueContent(std::string dataString);
  void ButtonApplyCancelClick();
  void ButtonCloseClick();
  // Run reset: the offer is refreshed in the background.
  void PrepareMessages() { StartShowMessage(false); }

  // A fetch is under way.
  bool fetching() const { return fetching_; }

 protected:
  struct Keys {
    const TextList *title, *info, *note, *noContent;
  };
  virtual std::string& RecordUse() const = 0;
  virtual std::string& RecordNew() const = 0;
  virtual const std::string& RecordOld() const = 0;
  virtual bool& AutoGet() const = 0;
  virtual bool NewDay() const = 0;
  virtual const std::string& Link() const = 0;
  virtual const char* Table() const = 0;
  virtual Keys LanguageKeys() const = 0;
  virtual bool IsValid(const std::string& record) const = 0;
  virtual void ShowRecord(const std::string& record) = 0;
  virtual void TakeIntoUse() const = 0;
  virtual void SaveUse() const = 0;

  // Accepts the offer on view.
  void AcceptNew();
  // Starts the one fetch of this box, ending one still under way.
  void StartFetch();

 private:
  bw::Routine Fetch();
  void ShowButton(bool cancel);
  void EndFetch();
  std::shared_ptr<bw::WebRequest> request_;
  int routine_ = 0;
  bool fetching_ = false;
};

class MissionsController : public OfferController {
  BW_COMPONENT(MissionsController, OfferController)
 public:
  bw::Handle<bw::Image> iconRequire, iconResult;
  bw::Handle<bw::Text> numRequire, numResult;
  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<MissionsController>& m);
  void GetNewMissions() { AcceptNew(); }
  void GetValueMissions() { StartFetch(); }

 protected:
  std::string& RecordUse() const override;
  std::string& RecordNew() const override;
  const std::string& RecordOld() const override;
  bool& AutoGet() const override;
  bool NewDay() const override;
  const std::string& Link() const override;
  const char* Table() const override { return "MissionsQuon"; }
  Keys LanguageKeys() const override;
  bool IsValid(const std::string& record) const override;
  void ShowRecord(const std::string& record) override;
  void TakeIntoUse() const override;
  void SaveUse() const override;
};

class ChallengeController : public OfferController {
  BW_COMPONENT(ChallengeController, OfferController)
 public:
  bw::Handle<bw::Text> textValueText;
  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<ChallengeController>& m);
  void GetNewChallenge() { AcceptNew(); }
  void GetValueChallenge() { StartFetch(); }

 protected:
  std::string& RecordUse() const override;
  std::string& RecordNew() const override;
  const std::string& RecordOld() const override;
  bool& AutoGet() const override;
  bool NewDay() const override;
  const std::string& Link() const override;
  const char* Table() const override { return "ChallengeQuon"; }
  Keys LanguageKeys() const override;
  bool IsValid(const std::string& record) const override;
  void ShowRecord(const std::string& record) override;
  void TakeIntoUse() const override;
  void SaveUse() const override;
};

// On a missions or challenge box: its buttons reach the controller that fills the box
// (which lives on the main page so that its fetch goes on while the box is hidden).
class OfferBoxButtons : public bw::Component {
  BW_COMPONENT(OfferBoxButtons, bw::Component)
 public:
  static void RegisterMethods(bw::MethodBinder<OfferBoxButtons>& m);
  void ButtonApplyCancelClick();
  void ButtonCloseClick();
  // The controller whose messageBox is this object, or null.
  OfferController* Controller() const;
};
