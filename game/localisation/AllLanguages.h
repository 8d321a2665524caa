#pragma once
// The language table: one list of eleven texts per key, in the fixed language order.
// Loaded once from data/languages.json; every read is bounds-checked.
#include <array>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bw { class Sprite; class Font; }

// Every single-text key of the table, in the order of the data file.
#define BW_LANGUAGE_KEYS(X) \
  X(menuWaitMoment) \
  X(menuTapToPlay) \
  X(menuGetFree) \
  X(menuOn) \
  X(menuOff) \
  X(menuLow) \
  X(menuMedium) \
  X(menuHigh) \
  X(menuFriend) \
  X(menuCountry) \
  X(menuApply) \
  X(menuCancel) \
  X(menuUpVideo) \
  X(menuClose) \
  X(menuWatchVideo) \
  X(menuVersus) \
  X(playResume) \
  X(menuRooms) \
  X(menuCreateRoom) \
  X(menuJoinRandom) \
  X(menuKick) \
  X(menuCompetitor) \
  X(menuResult) \
  X(menuYourName) \
  X(menuRoomName) \
  X(menuRoomNameTaken) \
  X(menuNoRoomFound) \
  X(menuRaceStarted) \
  X(menuMissions) \
  X(menuChallenge) \
  X(menuTitleMissions) \
  X(menuTitleChallenge) \
  X(menuNoMissions) \
  X(menuNoChallenge) \
  X(menuNoteMissions) \
  X(menuNoteChallenge) \
  X(menuTopRun) \
  X(menuHero) \
  X(menuShop) \
  X(menuOnline) \
  X(menuPlay) \
  X(menuGetHoverboard) \
  X(menuGetKeys) \
  X(menuShare) \
  X(menuButtonShare) \
  X(menuNoteShare) \
  X(menuInvite) \
  X(menuButtonInvite) \
  X(menuNoteInvite) \
  X(menuFindOpponents) \
  X(menuRate) \
  X(menuButtonRate) \
  X(menuNoteRate) \
  X(menuNoteHoverboard) \
  X(menuNoteKeys) \
  X(menuPleaseWait) \
  X(menuClickView) \
  X(menuSetting) \
  X(menuLanguage) \
  X(menuBGMusic) \
  X(menuActionSound) \
  X(menuLevelEffect) \
  X(menuSkyEffect) \
  X(menuSensitivity) \
  X(menuSpeedJump) \
  X(menuCompititor) \
  X(menuCurvedWorld) \
  X(menuPrivacyPolicy) \
  X(menuQuitGame) \
  X(menuInforDetail) \
  X(menuInforStart) \
  X(menuInforEnd) \
  X(menuMessageInvite) \
  X(menuTitleInvite) \
  X(playBonus) \
  X(playRoad) \
  X(playWinTop) \
  X(playLoseTop) \
  X(playWinDown) \
  X(playLoseDown) \
  X(playYouWin) \
  X(playYouLose) \
  X(playCoins) \
  X(playWinXTimes) \
  X(playBonusTitle) \
  X(playBonusButton) \
  X(playBonusContent) \
  X(playHighScore) \
  X(playSwipeLeft) \
  X(playSwipeRight) \
  X(playSwipeUp) \
  X(playSwipeDown) \
  X(playUseHoverboard) \
  X(playUseHoverbike) \
  X(playBeginMove) \
  X(playSaveMe) \
  X(playSetting) \
  X(playGoHome) \
  X(playStartIn) \
  X(playKeyNeed) \
  X(heroCharacters) \
  X(heroHoverboard) \
  X(heroNotEnough) \
  X(heroSelected) \
  X(heroUnlocked) \
  X(topScore) \
  X(topNoName) \
  X(topDoubleCoin) \
  X(topLoading) \
  X(topTopFriend) \
  X(topTopCountry) \
  X(topTopWorld) \
  X(topTopMultiplayer) \
  X(topLoginFacebook) \
  X(topNoteGetStart) \
  X(topNoteGetEnd) \
  X(topRaceGhost) \
  X(shopButtonBuy) \
  X(shopBuyItem) \
  X(shopUpgrades) \
  X(shopSingleUse) \
  X(shopTotal) \
  X(shopUseRight) \
  X(shopNotEnough) \
  X(shopMaxLevel) \
  X(shopMaxNumber) \
  X(shopHoverboard) \
  X(shopChestBox) \
  X(shopHeadStart) \
  X(shopScoreBooster) \
  X(shopJetpack) \
  X(shopSneaker) \
  X(shopCoinMagnet) \
  X(shop2xMultiplier) \
  X(shopHoverbike) \
  X(shopDetailUpgrades) \
  X(shopDetailHoverboard) \
  X(shopDetailChestbox) \
  X(shopDetailHeadstart) \
  X(shopDetailScoreBooster) \
  X(otherNewHighScore) \
  X(otherTapContinue) \
  X(otherTapOpen) \
  X(notifiTitle) \
  X(notifiContent)

// The lists of lists: outer index the item, inner index the language.
#define BW_LANGUAGE_ITEM_LISTS(X) \
  X(heroInfoHero) \
  X(heroInfoHoverboard) \
  X(otherNameItemBonus) \
  X(otherInfoItemBonus)

inline constexpr int kLanguageCount = 11;

// One text in every language. Reading outside 0..10 gives the English entry.
class TextList {
 public:
  TextList() = default;
  explicit TextList(std::array<std::string, kLanguageCount> texts) : texts_(std::move(texts)) {}
  const std::string& operator[](int language) const {
    return texts_[language >= 0 && language < kLanguageCount ? language : 0];
  }
  std::array<std::string, kLanguageCount>& texts() { return texts_; }
  const std::array<std::string, kLanguageCount>& texts() const { return texts_; }

 private:
  std::array<std::string, kLanguageCount> texts_{};
};

struct AllLanguagesLoadOptions {
  std::string gameName = "Brindlewick";
  int coinBonusInvite = 300;  // spliced into menuNoteInvite
};

class AllLanguages {
 public:
  static inline std::string gameName = "Brindlewick";
  static inline std::vector<bool> listSupport;
  static inline std::vector<std::string> listLanguage;
  static inline std::vector<std::string> listLangShort;
  // Filled at loading from the scene's resources, in language order.
  static inline std::vector<std::shared_ptr<bw::Sprite>> listIconLang;
  static inline std::vector<std::shared_ptr<bw::Font>> listFontLangA;
  static inline std::vector<std::shared_ptr<bw::Font>> listFontLangB;

#define BW_DECLARE_TEXT(key) static inline TextList key;
  BW_LANGUAGE_KEYS(BW_DECLARE_TEXT)
#undef BW_DECLARE_TEXT
#define BW_DECLARE_ITEMS(key) static inline std::vector<TextList> key;
  BW_LANGUAGE_ITEM_LISTS(BW_DECLARE_ITEMS)
#undef BW_DECLARE_ITEMS

  // Loads the table from `file`; throws std::runtime_error naming the file and the
  // key when the file is missing, malformed, or lacks a key or a language.
  static void Load(const std::filesystem::path& file, const AllLanguagesLoadOptions& options = {});
  // Loads data/languages.json from the content folder the first time it is called.
  static void EnsureLoaded();
  static bool IsLoaded();

  // Index of a language code ("EN", "DE"...) in listLangShort, or -1.
  static int IndexOfCode(std::string_view code);
  // Entry `item` of a list of lists in `language`; empty text when out of range.
  static const std::string& ItemText(const std::vector<TextList>& list, std::size_t item, int language);
};
