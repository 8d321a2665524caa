/*
 * Expands one macro list of type, name and default entries into static data members of Modules, so
 * code that includes this header reads and writes the same storage without an object to pass
 * around. The static methods work on that storage: many take no arguments and return nothing,
 * which means a caller puts values into the fields first and looks there for results afterwards.
 * The small structs supply element types for the lists and describe themselves to a field visitor
 * through Fields. A run starts with ResetGame, may go on through HandleReborn, and is closed by
 * HandleGameOver, while the load and save methods connect the persistent fields to the store.
 */
#pragma once
// The state every part of the game shares: one record of class-level fields, read and
// written by name. Defaults are in force from program start; the save store replaces
// the persistent ones at loading and a run's reset the run fields.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/time/Calendar.h"
#include "game/core/GameTypes.h"

namespace bw {
// Forward declarations are enough here because the header only names these types in handles,
// shared pointers, raw pointers and parameter lists. A shared_ptr may be declared, copied and left
// null while its target type is incomplete. A source file that creates one of these objects or
// calls its members needs the full definition and has to include it itself.
class GameObject;
class Transform;
class Sprite;
class Font;
class AudioClip;
class AudioSource;
class Text;
class Image;
}  // namespace bw

using ObjectLink = bw::Handle<bw::GameObject>;
using TextLink = bw::Handle<bw::Text>;
using SpriteRef = std::shared_ptr<bw::Sprite>;
using ClipRef = std::shared_ptr<bw::AudioClip>;

// Element type of Modules::listMissions, stored by value in that vector. Adding to or erasing from
// the vector may move elements, so a pointer or reference to one of them does not outlast such a
// change.
struct ListMissionsClass {
  // Shared ownership: copying the struct copies the reference and not the sprite, and the sprite
  // stays alive as long as one such reference remains. A newly made entry holds null until an icon
  // is assigned.
  SpriteRef icon;
  ObjectLink model;
  // Declared without an inline body, unlike SetupItemBody::Fields. A member added to this struct
  // reaches the visitor only when the separate definition passes it on as well.
  void Fields(bw::FieldVisitor& v);
};

// Element type of Modules::listChallenge. It has the same shape as ListMissionsClass except that
// it carries text where the other carries a sprite, so the two lists cannot be exchanged even
// though both pair their content with a model link.
struct ListChallengeClass {
  // Owned by the entry, so copying the struct duplicates the text, in contrast to the shared
  // sprite of ListMissionsClass. It starts empty.
  std::string value;
  ObjectLink model;
  // Follows the same pattern as ListMissionsClass::Fields: the body is out of line and has to be
  // kept in step with the members above.
  void Fields(bw::FieldVisitor& v);
};

// One placement of an item: a body code, a bone name, and a position, angle and scale. The
// defaults form a neutral placement with no offset, no turn and the model's own size, so an entry
// needs to state only what differs from that.
struct SetupItemBody {
  // Text and not a number, so it has to match exactly. A code such as "001" is a different key
  // from "1", and leading zeros must survive wherever codes are written or compared.
  std::string codeBody;
  std::string nameBoneAdd;
  bw::Vec3 localPoint{0, 0, 0};
  bw::Vec3 localAngle{0, 0, 0};
  // Starts at one on each axis, unlike the two vectors above it. With a zero default, an entry
  // that never sets the scale would shrink its model to nothing.
  bw::Vec3 localScale{1, 1, 1};
  // Passes each member to the visitor together with a text key. The method is not const and hands
  // over the members themselves, so the same five calls can serve a visitor that reads values and
  // one that fills them in. The keys are separate from the C++ names: renaming a member leaves its
  // key as it was, while editing the quoted text changes the key a visitor sees. A new member
  // needs its own line here, or visitors will not learn of it.
  void Fields(bw::FieldVisitor& v) {
    v("codeBody", codeBody);
    v("nameBoneAdd", nameBoneAdd);
    v("localPoint", localPoint);
    v("localAngle", localAngle);
    v("localScale", localScale);
  }
};

// Where an item model (sneakers, magnet, jetpack...) sits on each hero body.
class ItemAddHero : public bw::Component {
  // The macro receives the class and its direct base, so both arguments must be changed along with
  // the class declaration. The public label after it gives setupItem and Fields public access
  // regardless of the access level in force where the macro ends.
  BW_COMPONENT(ItemAddHero, bw::Component)
 public:
  // Holds the placements in the order they were added and starts empty. A vector does not keep
  // codeBody unique, so two entries may carry the same code, and the order then matters to a
  // search that stops at the first match.
  std::vector<SetupItemBody> setupItem;
  // Hands over the whole list under one key. The keys for the parts of an entry are the ones given
  // in SetupItemBody::Fields, so a change to the layout of an entry belongs there and not here.
  void Fields(bw::FieldVisitor& v) override { v("setupItem", setupItem); }
};

using StringList = std::vector<std::string>;
using ObjectList = std::vector<ObjectLink>;
using SpriteList = std::vector<SpriteRef>;

// Every field once: type, name, default. Declarations and the reset both come from here.
#define BW_MODULES_FIELDS(X)                                                                   \
  /* program version and start-up */                                                         \
  X(int, versionCode, 2)                                                                       \
  X(StatusGame, statusGame, StatusGame::menu)                                                  \
  X(int, totalUseGame, 0)                                                                      \
  X(int, clickRate, 0)                                                                         \
  X(int, autoCheckLang, 1)                                                                     \
  X(std::string, gameGuide, "YES")                                                             \
  X(int, stepGuide, 0)                                                                         \
  /* persistent totals and inventory */                                                      \
  X(int, totalKey, 10)                                                                         \
  X(int, totalCoin, 0)                                                                         \
  X(float, totalScore, 100)                                                                    \
  X(float, totalScoreNow, 0)                                                                   \
  X(int, totalSkis, 5)                                                                         \
  X(int, totalScoreBooster, 0)                                                                 \
  X(int, totalHeadStart, 0)                                                                    \
  X(int, totalMysteryBox, 0)                                                                   \
  X(int, maxHoverboard, 9999)                                                                  \
  X(int, maxHeadstart, 10)                                                                     \
  X(int, maxScorebooster, 7)                                                                   \
  /* upgrades and power-up durations */                                                      \
  X(int, levelUpgradePower, 0)                                                                 \
  X(int, levelUpgradeMagnet, 0)                                                                \
  X(int, levelUpgradeRocket, 0)                                                                \
  X(int, levelUpgradeXPoint, 0)                                                                \
  X(int, levelUpgradeCable, 0)                                                                 \
  X(int, levelUpgradeSkis, 0)                                                                  \
  X(int, maxLevelItem, 10)                                                                     \
  X(float, timeAddPerLevel, 3)                                                                 \
  X(bw::Vec2, timeUseSkis, 10, 12)                                                             \
  X(bw::Vec2, timeUsePower, 5, 10)                                                             \
  X(bw::Vec2, timeUseMagnet, 5, 10)                                                            \
  X(bw::Vec2, timeUseRocket, 5, 10)                                                            \
  X(bw::Vec2, timeUseXPoint, 5, 10)                                                            \
  X(bw::Vec2, timeUseCable, 5, 10)                                                             \
  /* the run under way */                                                                    \
  X(int, coinPlayer, 0)                                                                        \
  X(float, scorePlayer, 0)                                                                     \
  X(int, xPointPlayer, 1)                                                                      \
  X(int, numberXpoint, 1)                                                                      \
  X(int, timeSaveMe, 0)                                                                        \
  X(bool, showScorePlay, false)                                                                \
  X(bool, autoTapPlay, false)                                                                  \
  X(std::string, nextPageOpenBox, "ShowAchievement")                                           \
  X(bool, startBonusRoad, false)                                                               \
  X(bool, runAffterDownBonus, false)                                                           \
  X(bool, runGameOverEffect, false)                                                            \
  X(bool, getPointFirst, false)                                                                \
  X(int, oldTypeMessage, 2)                                                                    \
  X(bool, startViewOnline, false)                                                              \
  /* a run's identity: HandleGameOver runs once per run; late answers name their run */         \
  X(int, runSerial, 0)                                                                         \
  X(bool, gameOverHandled, false)                                                              \
  /* power-up flags */                                                                       \
  X(bool, useSkis, false)                                                                      \
  X(bool, usePower, false)                                                                     \
  X(bool, useMagnet, false)                                                                    \
  X(bool, useRocket, false)                                                                    \
  X(bool, useJumper, false)                                                                    \
  X(bool, useXPoint, false)                                                                    \
  X(bool, useCable, false)                                                                     \
  X(bool, useBonus, false)                                                                     \
  X(bool, allowUseHoverbike, true)                                                             \
  /* speeds, distances and timings */                                                        \
  X(float, speedGame, 0.78f)                                                                   \
  X(float, maxSpeedGame, 1.5f)                                                                 \
  X(float, moreSpeedAni, 0)                                                                    \
  X(float, maxSpeedAni, 1.75f)                                                                 \
  X(float, speedSlowCollider, 0)                                                               \
  X(float, speedAddUseRocket, 2)                                                               \
  X(float, speedAddMoreUse, 1)                                                                 \
  X(int, distanceEnemy, 1)                                                                     \
  X(int, timeFarEnemy, 5)                                                                      \
  X(float, rangeReborn, 100)                                                                   \
  X(float, rangeRunObj, 100)                                                                   \
  X(float, rangeShowCoin, 50)                                                                  \
  X(float, rangeTakeOff, 30)                                                                   \
  X(float, rangeHireBack, 10)                                                                  \
  X(float, timeShowChest, 1.5f)                                                                \
  X(bw::Vec2, KTCScenes, 480, 800)                                                             \
  /* hero and hoverboard */                                                                  \
  X(std::string, codeHeroUse, "001")                                                           \
  X(std::string, codeSkisUse, "001")                                                           \
  X(StringList, listHeroUnlock, "001")                                                         \
  X(StringList, listSkisUnlock, "001")                                                         \
  X(std::string, codeSkisReward, "002")                                                        \
  X(std::string, codeHeroReward, "002")                                                        \
  X(ObjectList, listHeroUse, )                                                                 \
  X(ObjectList, listSkisUse, )                                                                 \
  X(ObjectLink, mainCharacter, )                                                               \
  /* settings */                                                                             \
  X(int, indexLanguage, 0)                                                                     \
  X(int, volumeBackground, 1)                                                                  \
  X(int, volumeAction, 1)                                                                      \
  X(int, reducedEffect, 0)                                                                     \
  X(int, skyEffect, 0)                                                                         \
  X(int, valueSensitivity, 60)                                                                 \
  X(int, countryEnemy, 1)                                                                      \
  X(int, curvedWorld, 1)                                                                       \
  /* saved track position */                                                                 \
  X(int, indexTypeTerrain, 0)                                                                  \
  X(int, indexRunTerrain, 0)                                                                   \
  X(float, pointRunTerrain, 0)                                                                 \
  X(float, pointHeroTerrain, 0)                                                                \
  X(std::string, listCodeTerrain, "")                                                          \
  /* missions and challenges */                                                              \
  X(bool, newMissions, false)                                                                  \
  X(bool, newChallenge, false)                                                                 \
  X(std::string, dataMissionsUse, "")                                                          \
  X(std::string, dataChallengeUse, "")                                                         \
  X(std::string, dataMissionsNew, "")                                                          \
  X(std::string, dataChallengeNew, "")                                                         \
  X(std::string, dataMissionsOld, "")                                                          \
  X(std::string, dataChallengeOld, "")                                                         \
  X(int, indexItemMissions, 0)                                                                 \
  X(int, totalItemMissions, 0)                                                                 \
  X(int, runItemMissions, 0)                                                                   \
  X(int, indexBonusMissions, 0)                                                                \
  X(int, totalBonusMissions, 0)                                                                \
  X(StringList, listTextRequire, )                                                             \
  X(StringList, listTextColect, )                                                              \
  X(int, indexBonusChallenge, 0)                                                               \
  X(int, totalBonusChallenge, 0)                                                               \
  X(bool, autoGetMissions, true)                                                               \
  X(bool, autoGetChallenge, true)                                                              \
  X(std::vector<ListMissionsClass>, listMissions, )                                            \
  X(std::vector<ListChallengeClass>, listChallenge, )                                          \
  /* social network, leaderboards and online race */                                         \
  X(std::string, fbID, "Null")                                                                 \
  X(std::string, fbName, "Null")                                                               \
  X(std::string, fbLinkAvatar, "Null")                                                         \
  X(SpriteRef, fbMyAvatar, )                                                                   \
  X(SpriteRef, fbEnemyAvatar, )                                                                \
  X(StringList, fbAvatarEnemy, )                                                               \
  X(StringList, fbNameEnemy, )                                                                 \
  X(std::vector<float>, fbHighScore, )                                                         \
  X(std::string, bonusFacebook, "No")                                                          \
  X(int, coinBonusInvite, 300)                                                                 \
  X(int, coinMaxInvite, 5000)                                                                  \
  X(bw::Color, colorListLine, 235.0f / 255, 235.0f / 255, 235.0f / 255, 1)                     \
  X(std::string, namePlayOnline, "")                                                           \
  X(std::string, nameRoomOnline, "")                                                           \
  X(StringList, listNamePlayer, )                                                              \
  X(int, winNow, 0)                                                                            \
  X(int, loseNow, 0)                                                                           \
  X(int, failNow, 0)                                                                           \
  X(int, bonusFirst, 0)                                                                        \
  X(int, bonusWin, 0)                                                                          \
  X(int, totalWin, 0)                                                                          \
  X(ObjectLink, facebookController, )                                                          \
  X(ObjectLink, networkManager, )                                                              \
  /* web service addresses (set from the host setting by ApplySettings) */                   \
  X(std::string, linkPost, "")                                                                 \
  X(std::string, linkGet, "")                                                                  \
  X(std::string, linkGetCountry, "")                                                           \
  X(std::string, linkGetDataMultiplayer, "")                                                   \
  X(std::string, linkGetMissions, "")                                                          \
  X(std::string, linkGetChallenge, "")                                                         \
  X(float, requestTime, 0.1f)                                                                  \
  X(float, maxTime, 10)                                                                        \
  X(std::string, linkStoreGame, "")                                                            \
  X(std::string, linkIconGame, "")                                                             \
  X(std::string, linkChange, "")                                                               \
  X(std::string, linkShortFB, "")                                                              \
  /* adverts and timed rewards */                                                            \
  X(std::string, itemBonusViewAds, "Skis")                                                     \
  X(bw::Vec2, numberSkisBonus, 1, 3)                                                           \
  X(bw::Vec2, numberKeyBonus, 1, 2)                                                            \
  X(int, timeShowInterstitial, 1)                                                              \
  X(int, runTimeShowInterstitial, 0)                                                           \
  /* audio */                                                                                \
  X(std::vector<bw::Handle<bw::AudioSource>>, audioSource, )                                   \
  X(ClipRef, audioBackgrond, )                                                                 \
  X(ClipRef, audioRoadBonus, )                                                                 \
  X(ClipRef, audioButton, )                                                                    \
  X(ClipRef, audioTapPlay, )                                                                   \
  X(ClipRef, audioOpenBox, )                                                                   \
  X(ClipRef, audioSwipeMove, )                                                                 \
  X(ClipRef, audioSwipeUp, )                                                                   \
  X(ClipRef, audioSwipeDown, )                                                                 \
  X(ClipRef, audioUpSkis, )                                                                    \
  X(ClipRef, audioCollider, )                                                                  \
  X(ClipRef, audioColliderDie, )                                                               \
  X(ClipRef, audioSurprise, )                                                                  \
  X(ClipRef, audioShowMessage, )                                                               \
  X(ClipRef, audioRocket, )                                                                    \
  X(ClipRef, audioCable, )                                                                     \
  X(ClipRef, audioTrapoline, )                                                                 \
  X(ClipRef, audioBrokenGlass, )                                                               \
  X(ClipRef, audioParReborn, )                                                                 \
  X(ClipRef, audioParColSkis, )                                                                \
  X(ClipRef, audioBonusText, )                                                                 \
  X(ClipRef, audioEatBonusBox, )                                                               \
  X(ClipRef, audioPoStart, )                                                                   \
  X(ClipRef, audioPoNear, )                                                                    \
  X(ClipRef, audioPoFar, )                                                                     \
  X(float, maxPitchCoin, 0.95f)                                                                \
  X(float, minPitchCoin, 0.75f)                                                                \
  X(float, pitchCoin, 0.95f)                                                                   \
  X(float, numChangePith, 0.04f)                                                               \
  X(float, oldTime, 0)                                                                         \
  X(float, oldTimePlayCoin, 0)                                                                 \
  /* icons */                                                                                \
  X(SpriteList, listIconItem, )                                                                \
  X(SpriteList, listIconBonus, )                                                               \
  X(SpriteRef, iconHeadStart, )                                                                \
  X(SpriteRef, iconScoreBooster, )                                                             \
  X(SpriteRef, iconAvatarNull, )                                                               \
  /* scene links, copied in by the main page and the loading scene */                        \
  X(ObjectLink, containMainGame, )                                                             \
  X(ObjectLink, containHeroConstruct, )                                                        \
  X(ObjectLink, containAchievement, )                                                          \
  X(ObjectLink, containShopItem, )                                                             \
  X(ObjectLink, containHighScore, )                                                            \
  X(ObjectLink, containOpenBox, )                                                              \
  X(TextLink, textCoinPlay, )                                                                  \
  X(TextLink, textScorePlay, )                                                                 \
  X(TextLink, textXPointPlay, )                                                                \
  X(TextLink, textHighScore, )                                                                 \
  X(ObjectLink, containMesItems, )                                                             \
  X(ObjectLink, containButtonBuy, )                                                            \
  X(ObjectLink, containEffectAddPoint, )                                                       \
  X(ObjectLink, panelShowEatItemsLeft, )                                                       \
  X(ObjectLink, panelShowEatItemsRight, )                                                      \
  X(ObjectLink, panelEffectAddPoint, )                                                         \
  X(ObjectLink, panelHighScoreNow, )                                                           \
  X(ObjectLink, panelViewEnemy, )                                                              \
  X(ObjectLink, panelGameGuide, )                                                              \
  X(ObjectLink, panelMissions, )                                                               \
  X(ObjectLink, panelChallenge, )                                                              \
  X(ObjectLink, panelBonus, )                                                                  \
  X(ObjectLink, panelCrackGlass, )                                                             \
  X(ObjectLink, panelBGEffectBonus, )                                                          \
  X(ObjectLink, panelTextEffectBonus, )                                                        \
  X(ObjectLink, panelTextEffectWinLose, )                                                      \
  X(ObjectLink, parentResultOnline, )                                                          \
  X(ObjectLink, panelFakeCity, )                                                               \
  X(ObjectLink, mesSaveMeBox, )                                                                \
  X(ObjectLink, mesNotEnoughKey, )                                                             \
  X(ObjectLink, bonusFirstBox, )                                                               \
  X(ObjectLink, resultOnlineBox, )                                                             \
  X(ObjectLink, parReborn, )                                                                   \
  X(ObjectLink, parSkisCollider, )                                                             \
  X(ObjectLink, parSpeedFly, )                                                                 \
  X(ObjectLink, itemShoeLeft, )                                                                \
  X(ObjectLink, itemShoeRight, )                                                               \
  X(ObjectLink, itemMagnet, )                                                                  \
  X(ObjectLink, itemRocket, )                                                                  \
  X(ObjectLink, itemCable, )                                                                   \
  X(ObjectLink, listResources, )                                                               \
  X(ObjectLink, poolTerrains, )                                                                \
  X(ObjectLink, poolOthers, )                                                                  \
  X(TextLink, textDebug, )

// The members are static, so there is one copy of each for the program and no instance is needed.
// They have no lock and no atomic types, so writing a field on one thread while another uses it is
// a data race. Sprite and clip fields are shared pointers and keep their assets alive until they
// are reassigned or the program ends. Some unset values are ordinary text: fbID, fbName and
// fbLinkAvatar start as "Null", so testing them with empty() does not reveal that they are unset.
class Modules {
 public:
// Turns one list entry into a member definition. X(bw::Vec2, timeUseSkis, 10, 12) becomes a Vec2
// initialised with {10, 12}; the variadic part is what lets a default contain commas, and an empty
// one, as for mainCharacter, gives type{}. The type itself must not contain a comma outside
// parentheses, or the preprocessor would split it, so such a type needs an alias first. Inline
// lets many source files include the definition without duplicate symbols. Braces also reject
// narrowing: an int entry with default 10.5 would not compile.
#define BW_DECLARE_MODULES_FIELD(type, name, ...) static inline type name = type{__VA_ARGS__};
  // Expands the whole list here. BW_MODULES_FIELDS stays defined afterwards, so a source file can
  // expand it again with another macro. Its lines are joined by backslashes before comments are
  // removed, so notes inside the list need the block form; a double slash would swallow every
  // entry after it. Defaults are ordinary expressions: 235.0f / 255 in colorListLine gives about
  // 0.92, whereas 235 / 255 would be integer division and give 0. For a vector, braces list
  // elements, so a default of 3 means one element holding 3 and not three elements.
  BW_MODULES_FIELDS(BW_DECLARE_MODULES_FIELD)
#undef BW_DECLARE_MODULES_FIELD

  // Every field back to its start-up value (a fresh program start, for tests and tools).
  static void ResetToDefaults();
  // Fills the web addresses and links from the operator's settings.
  static void ApplySettings();

  // ---- helpers ----
  // Duration range of a power-up after its upgrades.
  static bw::Vec2 GetTimeItemUse(TypeItems codeItem);
  // Fixed physics steps that cover the time (rounded up).
  static int SecondsToTimePerFrame(int seconds);
  // Decimal digits to a number without checks (wraps rather than overflowing).
  static int IntParseFast(const std::string& value);
  // Returns a raw pointer, which neither owns the object nor changes when the object is destroyed.
  // The fields of this class keep scene objects as ObjectLink; the pointer is meant for use at the
  // call site and not for storing across frames.
  static bw::GameObject* GetChildGameObject(bw::GameObject* obj, const std::string& name);
  // The layer is given by its name and not by a number, so the spelling has to match exactly.
  // Nothing is returned, so a caller cannot tell from the call whether the name was accepted. The
  // last argument has no default, which makes every caller decide about the children.
  static void SetLayer(bw::GameObject* parent, const std::string& layerName, bool includeChildren);
  // Works from a Transform, like the item model helpers below, while GetChildGameObject and
  // SetLayer start from a GameObject. Several names can be passed in one call, and an empty list
  // is a valid argument when there are none to give.
  static void SetAllRenderer(bw::Transform* tran, const std::vector<std::string>& nameStop, bool status);
  // The codeBody argument has the same text form as SetupItemBody::codeBody, the key of a
  // placement entry. Keep the nameItem passed here: RemoveModelUseItem and HideModelUseItem take a
  // transform and a name, not the returned pointer, so a different name later would address a
  // different item.
  static bw::GameObject* SetModelUseItem(bw::Transform* tran, const std::string& codeBody, bw::GameObject* itemAdd,
                                         const std::string& nameItem, bool autoScale);
  // Identifies the item by transform and name, so both must be the ones used with SetModelUseItem.
  // It returns nothing, and a pointer kept from SetModelUseItem should be dropped once this has
  // been called.
  static void RemoveModelUseItem(bw::Transform* tran, const std::string& nameItem);
  // Takes the same pair of arguments as RemoveModelUseItem but returns an object, so a caller can
  // go on working with it after the call. Choose between the two by whether the model is still
  // needed.
  static bw::GameObject* HideModelUseItem(bw::Transform* tran, const std::string& nameItem);

  // ---- run lifecycle (ModulesRun.cpp) ----
  // Reset before a run: the run's counters, flags and panels.
  static void ResetGame();
  // The state part of a continue.
  static void RebornGame();
  // Keys for the next continue: 2 to the power timeSaveMe, saturated (never overflows).
  static std::int64_t CostSaveMe();
  // Pays for and carries out a continue; false (and nothing changed) when keys are short.
  static bool HandleReborn();
  // Banks the run and opens the page that follows; a second call in the same run does nothing.
  static void HandleGameOver();
  // The one-time first-play bonus.
  static void ShowBonusFirst();
  // Full-screen advert pacing.
  static void CheckShowAds();
  // Saves the track position of the main camera's track (ignored when its run index < 0).
  static void UpdateIndexRunTerrain();
  // Shown / hidden as one call, for the many panels the run toggles.
  static void SetShown(bw::GameObject* obj, bool on);

  // ---- rewards (ModulesRewards.cpp) ----
  static void BonusMissionsChallenge(int indexBonus, const std::string& title, int valueBonus, bw::Vec3 pointShow);
  // Has neither parameters nor a result, so whatever it decides can reach the caller only through
  // shared state. A caller that wants to show what was gained has to compare the fields before and
  // after the call.
  static void RewardKeysSkis();
  // The field allowUseHoverbike starts as true and is public, so other code can also read or write
  // it directly. When looking for the places that change the permission, search for the field as
  // well as for calls to this method.
  static void SetAllowHoverbike(bool valueSet);
  // A video-share button: enabled while a recorded run waits to be uploaded.
  static void SetStatusButShareVideo(bw::GameObject* objButton);

  // ---- banners and effects (ModulesBanners.cpp) ----
  static void ShowMessageBonusRoad(int typeMessage);
  // Unlike ShowMessageBonusRoad, this takes its title and a bonus value from the caller as well as
  // a message type. The type is a plain int and not an enum, so the compiler will not catch a
  // number that has no message.
  static void ShowMessageWinLose(int typeMessage, const std::string& textTitle, int valueBonus);
  // The location and the lifetime are passed by value, so changing the caller's variables
  // afterwards does not affect the effect. The parent is a raw pointer and must refer to a living
  // object at the time of the call.
  static void ShowPanelEffectAddPoint(int pointAdd, bw::Vec3 location, bw::GameObject* parent, float timeDestroy);

  // ---- mission and challenge of the run (ModulesMissions.cpp) ----
  // Records with missing or out-of-range fields mean "no offer" (indexItemMissions = -1
  // or an empty listTextRequire), never an out-of-range read.
  static void ResetMissions();
  // Counterpart of ResetMissions for the challenge. Call it before asking HasChallengeOffer about
  // a new run, since the fields otherwise still hold what the previous run left in them.
  static void ResetChallenge();
  // Takes its input from the shared mission fields, so the run's counters have to be up to date
  // before the call. The mission's state has to be set up by ResetMissions first.
  static void UpdateValueMissions();
  // Kept apart from UpdateValueMissions because a run can have one offer without the other. An
  // event that counts towards both needs both calls.
  static void UpdateValueChallenge();
  // True when the run has a mission / challenge on offer.
  static bool HasMissionOffer();
  // The two kinds of offer use different markers. An empty listTextRequire, which is also its
  // start-up value, means there is no challenge; for missions the marker is an indexItemMissions
  // of -1, while that field starts at 0. The mission answer therefore depends on ResetMissions
  // having run, and an index of 0 must not be read as no offer.
  static bool HasChallengeOffer();

  // ---- power-up panels (ModulesPanels.cpp) ----
  // Shows or refreshes a running power-up's panel (renewal cancels a pending close).
  static void SetPanelShowItem(TypeItems codeItem, SpriteRef icon);
  // The slot a new panel takes, given the slots in use.
  static int ChoosePanelSlot(std::vector<int> slotsInUse, bool reserved);

  // ---- sounds (ModulesSounds.cpp) ----
  static void PlayAudioClipFree(const ClipRef& audio, bool typeCoin);
  // Takes a transform where PlayAudioClipFree takes a flag, so a looping sound is tied to a place
  // in the scene. The clip is passed by reference to the shared pointer, which avoids a change of
  // the reference count for the call itself.
  static void PlayAudioClipLoop(const ClipRef& audio, bw::Transform* tran);

  // ---- swipe sensitivity (the main camera's page) ----
  static void UpdateValueSensitivity();

  // ---- save store (see SaveLoadData) ----
  static void LoadDataSave();
  // This and the save methods below it take no value: assign the field first and then call, or the
  // old value is what gets stored. They return nothing, so a failed write is not reported to the
  // caller. The score totals are floats, which hold whole numbers exactly up to 16,777,216; from
  // there, adding 1 leaves the value unchanged.
  static void SaveScore();
  // The coin total is a signed int, and overflowing one is undefined in C++. Code that adds a
  // large reward should check the sum before assigning it, since by the time of saving it is too
  // late.
  static void SaveCoin();
  // The key total is an int, but CostSaveMe returns 64 bits, so compare the two without narrowing
  // the cost. With timeSaveMe at 0 the cost is 1 and at 3 it is 8; at 31 it is 2,147,483,648, one
  // more than a 32-bit int can hold.
  static void SaveKey();
  // The stock starts at 5 and is a plain int, so spending has to be checked against zero by the
  // code that subtracts.
  static void SaveSkis();
  // The limit is a separate field, maxHeadstart with a default of 10, and its spelling differs
  // from totalHeadStart. Assigning the total does not clamp it, so code that adds to it applies
  // the limit before saving.
  static void SaveHeadStart();
  // The same rule holds with a smaller limit: maxScorebooster is 7 by default. A total of 6 has
  // room for one more, and a grant of 3 would have to be cut to 1.
  static void SaveScoreBooster();
  // The hero in use is a text code, "001" at start-up. Passing it through a number would turn it
  // into 1 and lose the zeros, after which it no longer matches the entries of listHeroUnlock.
  static void SaveBodyHero();
  // The skis in use follow the same text form, with their own field codeSkisUse. Hero and skis
  // codes both start at "001", so the text alone does not tell which of the two a code belongs to.
  static void SaveSkisHero();
  // The upgrade levels are separate fields with a save method for each kind, so raising one level
  // needs only its own call. The levels start at 0 and maxLevelItem is 10 by default; the fields
  // do not enforce that limit, so check it before raising a level.
  static void SaveLevelRocket();
  static void SaveLevelPower();
  static void SaveLevelMagnet();
  static void SaveLevelXPoint();
  static void SaveLevelCable();
  // An upgrade paid for in coins changes two fields, the level and the coin total. Saving just one
  // of them would leave the stored pair out of step, so call SaveCoin as well.
  static void SaveLevelSkis();
  // The unlocked list and the hero in use are stored by different calls. Both start with "001", so
  // the selection is in the list from the beginning. When a newly unlocked hero is also selected,
  // save both, or a later load can bring back a selection that the list does not contain.
  static void SaveListHeroUnlock();
  // The same pairing applies between listSkisUnlock and codeSkisUse. The list is a plain vector
  // and keeps duplicates, so check whether a code is already present before adding it.
  static void SaveListSkisUnlock();
  // The state is text and not a bool, with "No" as the start value. String comparison is
  // case-sensitive, so "NO" or "no" would not match it.
  static void SaveBonusFacebook();
  static void SaveCheckLanguage();
  // The volume, language and effect settings have no save method of their own in this class. After
  // changing several of them, one call at the end is enough, in contrast to the upgrade levels.
  static void SaveSettingValue();
  static void SaveRateGame();
  static void SaveCheckInviteFB();
  // The saved track position is spread over several fields: two indexes, two points and the list
  // of codes. They describe one moment together, so call the whole group after an update; storing
  // a new index with an old point would describe a place the run was never at.
  static void SaveIndexTypeTerrain();
  static void SaveIndexRunTerrain();
  // The points are floats while the two indexes are ints, so a restored point should be compared
  // with a tolerance and not for exact equality with a freshly computed one.
  static void SavePointRunTerrain();
  static void SavePointHeroTerrain();
  // Completes the track position group. The field in that group is called listCodeTerrain and is
  // one string despite its name, not a StringList, so it has no elements to iterate over.
  static void SaveCodeRunTerrain();
  // The guide state is text with "YES" in capitals as its default, whereas bonusFacebook uses "No"
  // in mixed case. Use the exact spelling of each field, because there is no shared form for such
  // answers.
  static void SaveGameGuide();
  // Mission data is kept as text in three fields, for use, new and old. The old data has its own
  // save method further down, so a change that moves data from one to the other needs both calls.
  static void SaveDataMissions();
  // The challenge texts mirror the mission texts but are separate fields, so saving the one kind
  // does not stand in for saving the other.
  static void SaveDataChallenge();
  // Belongs with SaveDataMissions when both texts change at once. If the program stopped between
  // the two calls, the store would hold the new value of one and the previous value of the other.
  static void SaveDataMissionsOld();
  static void SaveDataChallengeOld();
  // The online player and room names start as empty strings, unlike fbName, which starts as the
  // text "Null". A check for an unset name therefore has to differ between the two groups.
  static void SaveNetworkNamePlay();
  static void SaveNetworkNameRoom();
  static void SaveBonusWinFirst();
  // Date stamps: six plain integer entries prefix+"Year" ... prefix+"Second".
  static void SaveNewDateTime(const std::string& firstSave);
  // Reads back the stamp written under the same prefix: "Gift" would stand for the entries from
  // "GiftYear" to "GiftSecond". Each kind of stamp needs a prefix of its own, since two that share
  // one would overwrite each other. The entries are whole numbers down to the second, so fractions
  // are lost, and they carry no time zone. SaveNewDateTime has no parameter for the time, so a
  // caller can choose the name of a stamp but not its moment.
  static bw::DateTime LoadOldDateTime(const std::string& firstSave);
};
