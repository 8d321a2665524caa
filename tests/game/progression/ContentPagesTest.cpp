// The shipped progression content: each page and box spawned from its prefab works with
// the components it links, and every letter and mission item has its model.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/content/ContentChecker.h"
#include "engine/content/ContentLibrary.h"
#include "engine/model/ModelRenderer.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "game/progression/OfferController.h"
#include "game/progression/PageConstructHero.h"
#include "game/progression/PageOpenMysteryBox.h"
#include "game/progression/PageShopItems.h"
#include "game/progression/ShopEntries.h"
#include "game/runner/HeroController.h"
#include "tests/game/progression/ProgressionRig.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace {

// The library works on rig.world and is declared after rig, so it is destroyed before the world.
// It reads the data folder of the source tree, so renaming an object in a shipped prefab can break
// a path used below.
class ContentPagesTest : public ::testing::Test {
 protected:
  void SetUp() override { library = std::make_unique<bw::ContentLibrary>(rig.world, BW_TEST_SOURCE_DIR "/data"); }
  // A failed spawn is reported with the library's own errors and null is returned. ASSERT_NE
  // cannot be used here, because it returns from the function without a value.
  bw::GameObject* Spawn(const std::string& name) {
    bw::GameObject* o = library->Spawn(name);
    EXPECT_NE(o, nullptr) << library->errors().ToString();
    return o;
  }
  // Walks the path one name at a time: "MainCamera/TapArea" finds MainCamera, then TapArea inside
  // it. It then fires the onClick set up in the prefab, so a tap tests the shipped wiring and not
  // just the page's method. A missing name ends Click with a failure, but the calling test goes
  // on.
  void Click(bw::GameObject* root, const std::string& path) {
    bw::GameObject* b = root;
    std::size_t start = 0;
    // The loop ends early when a name is not found, leaving b null for the check below.
    while (b && start <= path.size()) {
      const std::size_t slash = path.find('/', start);
      b = b->FindChild(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    ASSERT_NE(b, nullptr) << path;
    b->GetComponent<bw::Button>()->onClick.Invoke();
  }

  progtest::Rig rig;
  std::unique_ptr<bw::ContentLibrary> library;
};

// Letters are looked up by a name ending in A to Z and mission items by 0 to 5, so renaming a
// prefab breaks this even when its model is fine.
TEST_F(ContentPagesTest, EveryLetterAndMissionItemHasAModel) {
  for (char c = 'A'; c <= 'Z'; ++c) {
    bw::GameObject* letter = library->Prefab(std::string("progression/letters/Letter") + c);
    ASSERT_NE(letter, nullptr) << c;
    auto* r = letter->GetComponent<bw::ModelRenderer>();
    ASSERT_TRUE(r && r->model) << c;
    EXPECT_GT(r->model->parts.size(), 4u) << c;
  }
  for (int i = 0; i < 6; ++i) {
    bw::GameObject* item = library->Prefab("progression/missions/Mission" + std::to_string(i));
    ASSERT_NE(item, nullptr) << i;
    EXPECT_TRUE(item->GetComponent<bw::ModelRenderer>()->model) << i;
  }
}

TEST_F(ContentPagesTest, TheShippedBoxPageOpensABoxAndPaysItsPrize) {
  bw::GameObject* container = Spawn("progression/MysteryBoxPage");
  Modules::containOpenBox = bw::Handle<bw::GameObject>(container);
  container->SetActive(true);
  auto* page = container->FindChild("MainCamera")->GetComponent<PageOpenMysteryBox>();
  std::string why;
  ASSERT_TRUE(page->TemplatesUsable(&why)) << why;
  // Position and indexInfo must agree: the template at place k carries the number k. Reordering
  // the list in the prefab without renumbering fails here.
  for (std::size_t k = 0; k < page->listItemBonus.size(); ++k)
    EXPECT_EQ(page->listItemBonus[k]->GetComponent<ItemBonusInformation>()->indexInfo, static_cast<int>(k));
  Modules::totalMysteryBox = 1;
  Modules::nextPageOpenBox = "none";
  // The test does not fix which prize comes out. It compares a sum over several counters before
  // and after, so a prize in any one of them is noticed.
  const int coins = Modules::totalCoin, keys = Modules::totalKey, skis = Modules::totalSkis;
  page->CallStart();
  Click(container, "MainCamera/TapArea");
  // The opening takes time. Only when openDone is set does the next tap on the same area close the
  // page, so a shorter wait would change what the second tap means.
  rig.Seconds(1.1f);
  EXPECT_TRUE(page->openDone);
  EXPECT_NE(Modules::totalCoin + Modules::totalKey + Modules::totalSkis + Modules::totalHeadStart + Modules::totalScoreBooster,
            coins + keys + skis);
  EXPECT_FALSE(page->textTitleItem->text.empty());
  Click(container, "MainCamera/TapArea");
  EXPECT_FALSE(container->activeSelf());
}

// The upgrade costs 500 and the head start 2000, so 2500 goes to 2000 and then to 0. The last
// purchase also shows that exactly enough coins are sufficient. Both prices come from the shipped
// prefab.
TEST_F(ContentPagesTest, TheShippedShopSellsAnUpgradeAndAHeadStart) {
  bw::GameObject* container = Spawn("progression/ShopPage");
  Modules::containShopItem = bw::Handle<bw::GameObject>(container);
  container->SetActive(true);
  rig.Frames(1);
  auto* page = container->FindChild("MainCamera")->GetComponent<PageShopItems>();
  Modules::totalCoin = 2500;
  page->CallStart();
  EXPECT_EQ(page->textCoin->text, "2500");
  Click(container, "MainCamera/PanelUpgrades/Upgrade1/Row/ButUpgrade");
  EXPECT_EQ(Modules::levelUpgradePower, 1);
  EXPECT_EQ(Modules::totalCoin, 2000);
  EXPECT_EQ(page->textCoin->text, "2000");
  Click(container, "MainCamera/PanelBuyItem/Item4/ButBuy");
  EXPECT_EQ(Modules::totalHeadStart, 1);
  EXPECT_EQ(Modules::totalCoin, 0);
  // The list sizes show that the prefab links every label the page expects: six upgrade notes and
  // ten buy captions.
  EXPECT_EQ(page->textUpgradeNotes.size(), 6u);
  EXPECT_EQ(page->textBuy.size(), 10u);
  EXPECT_EQ(page->textBuy[0]->text, "BUY");
}

// The catalogue lists hold the prefabs themselves, not spawned copies; the page makes one entry
// for each. This must be filled before CallStart, which builds the lists.
TEST_F(ContentPagesTest, TheShippedHeroPageListsTheShippedHeroes) {
  for (const char* name : {"runner/Hero001", "runner/Hero002"})
    Modules::listHeroUse.push_back(bw::Handle<bw::GameObject>(library->Prefab(name)));
  for (const char* name : {"runner/Hoverboard001", "runner/Hoverboard002", "runner/Hoverboard003"})
    Modules::listSkisUse.push_back(bw::Handle<bw::GameObject>(library->Prefab(name)));
  bw::GameObject* container = Spawn("progression/HeroPage");
  Modules::containHeroConstruct = bw::Handle<bw::GameObject>(container);
  container->SetActive(true);
  rig.Frames(1);
  auto* page = container->FindChild("MainCamera")->GetComponent<PageConstructHero>();
  page->CallStart();
  // Entries are added over several steps, not inside CallStart, so the count is right only after
  // some frames. The board tab needs the same wait.
  rig.Frames(6);
  ASSERT_EQ(page->contentHero->childCount(), 2);
  EXPECT_EQ(page->textValueHero->text, "SELECTED");
  // A tap on the second entry shows it through the page.
  page->contentHero->GetChild(1)->GetComponent<bw::Button>()->onClick.Invoke();
  EXPECT_EQ(page->codeHeroChoose, "002");
  EXPECT_EQ(page->textValueHero->text, "12000");
  Click(container, "MainCamera/ButtonTabSkis");
  rig.Frames(6);
  EXPECT_EQ(page->contentSkis->childCount(), 3);
  EXPECT_TRUE(page->panelBuySkis->activeSelf());
}

// The box and its controller are separate objects. The test links only the controller to the box,
// so the clicks below work only if the box's buttons find their way back to the controller.
TEST_F(ContentPagesTest, TheShippedMissionsBoxReachesItsControllerOnTheMainPage) {
  Modules::listMissions.resize(6);
  bw::GameObject* box = Spawn("progression/MissionsBox");
  bw::GameObject* main = rig.world.CreateObject("MainCamera");
  auto* c = main->AddComponent<MissionsController>();
  c->messageBox = bw::Handle<bw::GameObject>(box);
  c->parentContent = bw::Handle<bw::GameObject>(box->FindChild("ParentContent"));
  c->textNoContent = bw::Handle<bw::Text>(box->FindChild("TextNoContent")->GetComponent<bw::Text>());
  c->textApplyCancel = bw::Handle<bw::Text>(box->FindChild("ButtonApplyCancel")->FindChild("Label")->GetComponent<bw::Text>());
  rig.web.Route(Modules::linkGetMissions, bw::FakeWebClient::Answer::Text("m;x;4;9;2;1"));
  // With automatic taking off, the downloaded missions wait in dataMissionsNew. They reach
  // dataMissionsUse only through the apply button.
  Modules::autoGetMissions = false;
  box->SetActive(true);
  c->StartShowMessage(true);
  rig.Seconds(0.5f);
  EXPECT_EQ(Modules::dataMissionsNew, "m;x;4;9;2;1");
  Click(box, "ButtonApplyCancel");
  EXPECT_EQ(Modules::dataMissionsUse, "m;x;4;9;2;1");
  Click(box, "ButtonClose");
  rig.Seconds(0.5f);
  EXPECT_FALSE(box->activeSelf()) << "the close animation hides the box";
}

// Works on a copy of the shipped prefabs, so the edits never touch the real files. The copy keeps
// the "prefabs" folder because the checker is given the directory above it.
TEST_F(ContentPagesTest, TheCheckerRefusesABoxPageWhoseBoxHasNoAnimatorAndAShopPriceThatIsNoNumber) {
  bwtest::TempDir dir;
  const auto prefabs = dir / "prefabs";
  std::filesystem::create_directories(prefabs);
  std::filesystem::copy(BW_TEST_SOURCE_DIR "/data/prefabs/progression", prefabs / "progression",
                        std::filesystem::copy_options::recursive);
  // The unedited copy must pass first. Only then can the later errors be put down to the two
  // edits.
  bw::ContentErrors clean;
  bw::CheckContent(dir.path(), clean);
  EXPECT_EQ(clean.ToString(), "");

  // The reading stream is a temporary and is closed before the same path is opened for writing,
  // which empties the file.
  const auto edit = [&](const std::string& file, const std::function<void(nlohmann::json&)>& change) {
    const auto path = prefabs / "progression" / file;
    nlohmann::json j = nlohmann::json::parse(std::ifstream(path));
    change(j);
    std::ofstream(path, std::ios::trunc) << j.dump(1);
  };
  // The edits find some parts by position, such as the second child and the second component. If
  // the prefab is reordered they hit something else, the expected error does not come, and the
  // test fails although the checker is right.
  edit("MysteryBoxPage.json", [](nlohmann::json& j) {
    for (auto& t : j["children"][1]["children"])
      if (t["name"] == "ClosedBox") t["components"].erase(1);  // its Animator
  });
  // The minus sign alone makes the label unacceptable: a plain number has no sign.
  edit("ShopPage.json", [](nlohmann::json& j) {
    for (auto& c : j["children"][0]["children"])
      if (c["name"] == "PanelBuyItem")
        for (auto& item : c["children"])
          if (item["name"] == "Item4")
            for (auto& part : item["children"])
              if (part["name"] == "TextCost") part["components"][1]["fields"]["text"] = "-200";
  });
  bw::ContentErrors errors;
  bw::CheckContent(dir.path(), errors);
  const std::string report = errors.ToString();
  // Both messages are looked for in one report, so the checker has to carry on after the first bad
  // prefab. The file name must be there too, or the author could not find the fault.
  EXPECT_NE(report.find("mysteryBox has no Animator"), std::string::npos) << report;
  EXPECT_NE(report.find("the cost label must hold a plain number"), std::string::npos) << report;
  EXPECT_NE(report.find("MysteryBoxPage.json"), std::string::npos) << report;
}

}  // namespace
