// The shop's entries: prices, limits and messages, and what every purchase saves.
#include <gtest/gtest.h>

#include "game/pages/StandIns.h"
#include "game/progression/PageShopItems.h"
#include "game/progression/ShopEntries.h"
#include "tests/game/progression/ProgressionRig.h"

namespace {

// Holds one shop container and one coin label that all entries share. MakeUpgrade and MakeItem
// build entries under it, and the tests click their buttons and compare labels, Modules counters
// and what a restart reads back.
class ShopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shop = rig.world.CreateObject("ContainShopItem");
    Modules::containShopItem = bw::Handle<bw::GameObject>(shop);
    coinLabel = rig.Label("TextCoin", shop);
  }

  // The two halves of an entry: the controller shows price and level, the button sells. Both
  // pointers belong to the rig's world.
  struct Upgrade {
    UpgradesController* entry;
    ButtonUpgradesItem* button;
  };
  // An upgrade entry as the page lays it out: the button two levels below its entry.
  Upgrade MakeUpgrade(int code) {
    bw::GameObject* entry = rig.world.CreateObject("Upgrade", shop);
    bw::GameObject* row = rig.world.CreateObject("Row", entry);
    bw::GameObject* but = rig.world.CreateObject("ButUpgrade", row);
    auto* c = entry->AddComponent<UpgradesController>();
    c->codeItem = code;
    c->textCost = bw::Handle<bw::Text>(rig.Label("Cost", entry));
    c->progressBox = bw::Handle<bw::Image>(rig.Picture("Bar", entry));
    auto* b = but->AddComponent<ButtonUpgradesItem>();
    // The same code goes to both halves, otherwise the button would raise one level while the
    // entry showed another.
    b->codeItem = code;
    // Button and controller share one cost label, so the price seen through the entry is also the
    // one next to the button. The bar is shared too, as an image to fill for the controller and as
    // an object to hide for the button.
    b->textCost = c->textCost;
    b->textCoin = bw::Handle<bw::Text>(coinLabel);
    b->progressBox = bw::Handle<bw::GameObject>(&c->progressBox->gameObject());
    b->textNote = bw::Handle<bw::Text>(rig.Label("Note", entry));
    c->textNote = b->textNote;
    // The frame runs only after every link is set. A level that the entry should show from the
    // start has to be in Modules before this function is called.
    rig.Frames(1);
    return {c, b};
  }
  ButtonBuyItem* MakeItem(int code, const std::string& price) {
    bw::GameObject* entry = rig.world.CreateObject("Item", shop);
    auto* b = entry->AddComponent<ButtonBuyItem>();
    b->codeItem = code;
    b->textCost = bw::Handle<bw::Text>(rig.Label("Cost", entry));
    // The label's text is the price itself: ButtonBuyItem takes the cost from it, so each test
    // sets the price through this string.
    b->textCost->text = price;
    b->textNote = bw::Handle<bw::Text>(rig.Label("Note", entry));
    b->textCoin = bw::Handle<bw::Text>(coinLabel);
    rig.Frames(1);
    return b;
  }

  progtest::Rig rig;
  bw::GameObject* shop = nullptr;
  bw::Text* coinLabel = nullptr;
};

TEST_F(ShopTest, AnUpgradeClimbsFromLevelZeroToTheTopAtDoublingPrices) {
  Upgrade u = MakeUpgrade(0);
  const int prices[] = {500, 1000, 2000, 4000, 8000, 16000, 32000, 64000, 128000, 256000};
  // The ten prices add up to 511500, so 600000 pays for the whole climb and leaves 88500.
  Modules::totalCoin = 600000;
  int coins = Modules::totalCoin;
  for (int level = 0; level < 10; ++level) {
    // Each round checks the state before the click: at level 3 the label reads 4000 and the bar
    // 0.3, and the click then takes 4000 coins and moves to level 4.
    ASSERT_EQ(Modules::levelUpgradeRocket, level);
    EXPECT_EQ(u.entry->textCost->text, std::to_string(prices[level])) << level;
    EXPECT_FLOAT_EQ(u.entry->progressBox->fillAmount, level / 10.0f);
    u.button->ButtonClick();
    coins -= prices[level];
    EXPECT_EQ(Modules::totalCoin, coins) << level;
    EXPECT_EQ(coinLabel->text, std::to_string(coins));
  }
  EXPECT_EQ(Modules::levelUpgradeRocket, 10);
  // Another doubling would give 512000, but the label stays at the last price that was paid.
  EXPECT_EQ(u.entry->textCost->text, "256000") << "the top shows the cap";
  EXPECT_FLOAT_EQ(u.entry->progressBox->fillAmount, 1.0f);
  // The top refuses with enough coins; with too few the coin check comes first.
  Modules::totalCoin = 300000;
  // 300000 covers the 256000 on the label, so only the level can be the reason for this refusal.
  u.button->ButtonClick();
  EXPECT_EQ(u.button->textNote->text, "Maximum level");
  EXPECT_EQ(Modules::totalCoin, 300000);
  // Lets the first message run out, so the text checked next comes from the second click alone.
  rig.Seconds(1.1f);
  Modules::totalCoin = 1000;
  u.button->ButtonClick();
  EXPECT_EQ(u.button->textNote->text, "Not enough coin");
  EXPECT_EQ(Modules::levelUpgradeRocket, 10);

  // The 300000 and 1000 were set in memory only. Reading back 88500 shows that neither refused
  // click saved a balance.
  rig.Restart();
  EXPECT_EQ(Modules::levelUpgradeRocket, 10);
  EXPECT_EQ(Modules::totalCoin, coins) << "the last purchase saved its balance";
  EXPECT_FLOAT_EQ(Modules::GetTimeItemUse(TypeItems::jetpack).x, 5 + 30);
}

TEST_F(ShopTest, TheFirstLevelNeedsFiveHundredCoinsAndAnErrorLastsOneSecond) {
  Upgrade u = MakeUpgrade(3);
  // One coin short of the first price; the exact price further down must succeed and leave zero.
  Modules::totalCoin = 499;
  u.button->ButtonClick();
  EXPECT_EQ(Modules::levelUpgradeXPoint, 0);
  EXPECT_EQ(u.button->textNote->text, "Not enough coin");
  EXPECT_TRUE(u.button->textNote->gameObject().activeSelf());
  EXPECT_FALSE(u.button->progressBox->activeSelf()) << "the message stands in for the bar";
  EXPECT_EQ(u.button->textNote->color, u.button->colorError);
  // 66 frames, just past the second for which the message replaces the bar.
  rig.Seconds(1.1f);
  EXPECT_FALSE(u.button->textNote->gameObject().activeSelf());
  EXPECT_TRUE(u.button->progressBox->activeSelf());
  Modules::totalCoin = 500;
  u.button->ButtonClick();
  EXPECT_EQ(Modules::levelUpgradeXPoint, 1);
  EXPECT_EQ(Modules::totalCoin, 0);
}

TEST_F(ShopTest, EachUpgradeCodeRaisesAndSavesItsOwnLevel) {
  // The position in this table is the item code, so its order must match the codes the buttons
  // use.
  int* levels[] = {&Modules::levelUpgradeRocket, &Modules::levelUpgradePower,  &Modules::levelUpgradeMagnet,
                   &Modules::levelUpgradeXPoint, &Modules::levelUpgradeCable,  &Modules::levelUpgradeSkis};
  for (int code = 0; code < 6; ++code) {
    Upgrade u = MakeUpgrade(code);
    Modules::totalCoin = 500;
    u.button->ButtonClick();
    // The restart wipes the levels and reads them back, so a level that was raised but not saved,
    // or saved under another's key, shows up at once.
    rig.Restart();
    // Levels bought in earlier rounds stay: after code 2 the six levels read 1, 1, 1, 0, 0, 0.
    for (int other = 0; other < 6; ++other) EXPECT_EQ(*levels[other], other <= code ? 1 : 0) << code << " " << other;
  }
}

TEST_F(ShopTest, SingleUseItemsStopAtTheirLimits) {
  struct Case {
    int code;
    int* count;
    int limit;
  };
  // Each count starts one below its limit, so the first click reaches the limit exactly and the
  // second must be refused.
  const Case cases[] = {{2, &Modules::totalSkis, 9999}, {4, &Modules::totalHeadStart, 10}, {5, &Modules::totalScoreBooster, 7}};
  for (const Case& c : cases) {
    ButtonBuyItem* item = MakeItem(c.code, "300");
    *c.count = c.limit - 1;
    Modules::totalCoin = 1000;
    item->ButtonClick();
    EXPECT_EQ(*c.count, c.limit);
    EXPECT_EQ(Modules::totalCoin, 700);
    EXPECT_EQ(item->textNote->text, "Total: " + std::to_string(c.limit));
    // 700 coins are left and the price is 300, so the limit and not the balance stops this
    // purchase.
    item->ButtonClick();
    EXPECT_EQ(*c.count, c.limit) << c.code;
    EXPECT_EQ(Modules::totalCoin, 700) << "a refused purchase keeps the coins";
    EXPECT_EQ(item->textNote->text, "Maximum number");
    rig.Seconds(1.1f);
    // The refusal only borrows the note label; after a second the total is shown again.
    EXPECT_EQ(item->textNote->text, "Total: " + std::to_string(c.limit));
    rig.Restart();
    EXPECT_EQ(*c.count, c.limit);
    EXPECT_EQ(Modules::totalCoin, 700);
  }
}

TEST_F(ShopTest, ACostLabelThatIsNoPlainNumberSellsNothing) {
  // Lenient parsing would do harm here: a price of -300 would add coins when subtracted, and "3
  // 00" read up to the space would sell for 3.
  for (const std::string price : {"", "-300", "3 00", "abc"}) {
    ButtonBuyItem* item = MakeItem(4, price);
    // More than enough coins, so a refusal cannot be put down to the balance.
    Modules::totalCoin = 1000;
    item->ButtonClick();
    EXPECT_EQ(Modules::totalCoin, 1000) << price;
    EXPECT_EQ(Modules::totalHeadStart, 0) << price;
  }
}

TEST_F(ShopTest, AMysteryBoxIsPaidAndOpensTheBoxPageThatReturnsHere) {
  bw::GameObject* boxPage = rig.world.CreateObject("ContainOpenBox");
  Modules::containOpenBox = bw::Handle<bw::GameObject>(boxPage);
  // Switched off first, so that its being active at the end proves the purchase opened it.
  boxPage->SetActive(false);
  auto* opened = rig.world.CreateObject("MainCamera", boxPage)->AddComponent<StandInPage>();
  ButtonBuyItem* item = MakeItem(3, "2000");
  EXPECT_EQ(item->textNote->text, "");
  // A box is used at once and has no total to show, so the note gives a fixed sentence instead of
  // a count.
  item->ReturnValueTotal();
  EXPECT_EQ(item->textNote->text, "Use right after purchase");
  // One coin below the price: the box page must stay closed. With 2500 the purchase goes through
  // and leaves 500.
  Modules::totalCoin = 1999;
  item->ButtonClick();
  EXPECT_FALSE(boxPage->activeSelf());
  EXPECT_EQ(item->textNote->text, "Not enough coin");
  Modules::totalCoin = 2500;
  item->ButtonClick();
  EXPECT_EQ(Modules::totalCoin, 500);
  EXPECT_EQ(coinLabel->text, "500");
  // This is the value that makes the mystery-box page switch the shop's container on again when
  // the player leaves it.
  EXPECT_EQ(Modules::nextPageOpenBox, "ShopItems");
  EXPECT_TRUE(boxPage->activeSelf());
  EXPECT_FALSE(shop->activeSelf());
  EXPECT_TRUE(opened->opened);
}

TEST_F(ShopTest, ThePageShowsBalancesTextsAndEntryCounts) {
  auto* page = rig.world.CreateObject("MainCamera", shop)->AddComponent<PageShopItems>();
  page->textCoin = bw::Handle<bw::Text>(coinLabel);
  page->textKey = bw::Handle<bw::Text>(rig.Label("Key", shop));
  page->textBuyItemA = bw::Handle<bw::Text>(rig.Label("TabA", shop));
  page->textUpgradeNotes.push_back(bw::Handle<bw::Text>(rig.Label("NoteJetpack", shop)));
  bw::GameObject* entry = rig.world.CreateObject("HeadStart", shop);
  auto* c = entry->AddComponent<BuyItemController>();
  c->codeItem = 4;
  c->textTotal = bw::Handle<bw::Text>(rig.Label("Total", entry));
  page->listSingleItems.push_back(bw::Handle<bw::GameObject>(entry));
  page->panelBuyItem = bw::Handle<bw::GameObject>(rig.world.CreateObject("PanelBuyItem", shop));
  // The balances are set before CallStart because that call copies them into the labels and fills
  // the total of each listed entry.
  Modules::totalCoin = 1234;
  Modules::totalKey = 56;
  Modules::totalHeadStart = 3;
  page->CallStart();
  EXPECT_EQ(coinLabel->text, "1234");
  EXPECT_EQ(page->textKey->text, "56");
  EXPECT_EQ(page->textBuyItemA->text, "BUY ITEMS");
  EXPECT_EQ(page->textUpgradeNotes[0]->text, "Increase time to use JETPACK");
  EXPECT_EQ(c->textTotal->text, "Total: 3");
  page->ButtonUpgradesClick();
  EXPECT_FALSE(page->panelBuyItem->activeSelf());
  page->ButtonBuyItemClick();
  EXPECT_TRUE(page->panelBuyItem->activeSelf());
}

TEST_F(ShopTest, LevelFiveFillsHalfTheBar) {
  // Set before the entry is built, so it is shown without any click. Five of ten levels fill half
  // the bar, and five doublings of 500 give 16000.
  Modules::levelUpgradeMagnet = 5;
  Upgrade u = MakeUpgrade(2);
  EXPECT_FLOAT_EQ(u.entry->progressBox->fillAmount, 0.5f);
  EXPECT_EQ(u.entry->textCost->text, "16000");
  EXPECT_FALSE(u.entry->textNote->gameObject().activeSelf());
}

}  // namespace
