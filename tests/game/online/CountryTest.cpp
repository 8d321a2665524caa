/*
 * Checks how a player's country is worked out: first the parsing of a geocoding answer and the
 * building of its request address, then the whole detection run on fakes. The fixture installs a
 * fake device, web client and location service as the current ones, and a test scripts their
 * answers before it lets frames run. The outcome is read back from the saved "CodeCountry" value,
 * which starts as a guess from the device language and may be replaced by a looked-up code.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <memory>

#include "engine/base/Log.h"
#include "engine/device/Device.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/World.h"
#include "engine/services/fakes/FakeLocationService.h"
#include "engine/services/Services.h"
#include "engine/web/FakeWebClient.h"
#include "game/core/Modules.h"
#include "game/core/SaveLoadData.h"
#include "game/online/GeocodeAnswer.h"
#include "game/online/GetCountryPlayer.h"

namespace {

using Answer = bw::FakeWebClient::Answer;

// Wraps the components in a single result, so a case can vary the status and the content
// independently.
std::string Geocode(const std::string& status, const std::string& components) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GeocodeResponse><status>" + status + "</status><result>" +
         components + "</result></GeocodeResponse>";
}
// The long name is fixed at "x", so a parser that read it instead of the short name would fail the
// cases expecting "VN". The tested type comes before "political", so one component carries two
// types.
std::string Component(const std::string& name, const std::string& type) {
  return "<address_component><long_name>x</long_name><short_name>" + name + "</short_name><type>" + type +
         "</type><type>political</type></address_component>";
}

TEST(GeocodeAnswer, TheCountryIsTheFirstCountryComponentOfTheFirstResult) {
  struct Case {
    const char* what;
    std::string xml;
    std::optional<std::string> country;
  };
  // Each failing case keeps something tempting in the answer. ZERO_RESULTS still carries a VN
  // component, so the status must decide. The country without a short name follows Hanoi, so a
  // search that strayed into the neighbouring component would return "Hanoi". The entity stands
  // for VN, so getting VN there would mean the document type had been processed.
  const std::vector<Case> cases = {
      {"country found", Geocode("OK", Component("Hanoi", "locality") + Component("VN", "country")), "VN"},
      {"first country wins", Geocode("OK", Component("VN", "country") + Component("LA", "country")), "VN"},
      {"status not OK", Geocode("ZERO_RESULTS", Component("VN", "country")), std::nullopt},
      {"no country component", Geocode("OK", Component("Hanoi", "locality")), std::nullopt},
      {"country without a short name",
       Geocode("OK", Component("Hanoi", "locality") + "<address_component><type>country</type></address_component>"),
       std::nullopt},
      {"second result ignored",
       "<GeocodeResponse><status>OK</status><result>" + Component("Hanoi", "locality") + "</result><result>" +
           Component("VN", "country") + "</result></GeocodeResponse>",
       std::nullopt},
      {"not XML", "<GeocodeResponse><status>OK", std::nullopt},
      {"empty", "", std::nullopt},
      {"a document type is refused",
       "<?xml version=\"1.0\"?><!DOCTYPE GeocodeResponse [<!ENTITY c \"VN\">]>"
       "<GeocodeResponse><status>OK</status><result><address_component><short_name>&c;</short_name>"
       "<type>country</type></address_component></result></GeocodeResponse>",
       std::nullopt},
      {"an external document type is refused",
       "<!DOCTYPE GeocodeResponse SYSTEM \"file:///etc/passwd\">" + Geocode("OK", Component("VN", "country")),
       std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(online::CountryFromGeocode(c.xml), c.country) << c.what;
}

TEST(GeocodeAnswer, TheAddressUsesPointsWhateverTheLocale) {
  // The string returned by setlocale may be overwritten by the next call, so it is copied before
  // the locale changes.
  const char* before = std::setlocale(LC_ALL, nullptr);
  std::string saved = before ? before : "C";
  // A locale with a decimal comma when the machine has one; the C locale otherwise.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) std::setlocale(LC_ALL, "fr_FR.UTF-8");
  // With a decimal comma the pair would read 21,0278,105,8342 and could no longer be split into
  // two numbers.
  EXPECT_EQ(online::GeocodeAddress("http://geo.test", 21.0278, 105.8342),
            "http://geo.test/maps/api/geocode/xml?latlng=21.0278,105.8342&sensor=true");
  // Whole and short values are written without padding: 0 stays "0" and -33.5 keeps one decimal.
  // The & in the key must become %26, or it would end the key and begin another parameter.
  EXPECT_EQ(online::GeocodeAddress("http://geo.test", -33.5, 0, "k&y"),
            "http://geo.test/maps/api/geocode/xml?latlng=-33.5,0&sensor=true&key=k%26y");
  // The locale belongs to the whole process, so it must be put back for later tests. The checks
  // above are EXPECT, which carries on after a failure, so this line is still reached.
  std::setlocale(LC_ALL, saved.c_str());
}

// Runs the component against fakes on a clock that moves only with the test's frames. The globals
// receive plain pointers to the fixture's members, so TearDown has to clear them before those
// members are destroyed.
class CountryDetection : public ::testing::Test {
 protected:
  void SetUp() override {
    prefs_ = bw::MakeMemoryPrefStore();
    bw::SetPrefs(prefs_.get());
    Modules::ResetToDefaults();
    bw::SetCurrentDevice(&device_);
    bw::SetWeb(&web_);
    bw::SetCurrentLocationService(&location_);
    setenv("BRINDLEWICK_GEOCODE_HOST", "http://geo.test", 1);
    logLines_.clear();
    // The sink captures this fixture and must be removed in TearDown. Each line is copied into a
    // string, because a string_view does not own its text.
    bw::SetLogSink([this](std::string_view line) { logLines_.emplace_back(line); });
  }
  void TearDown() override {
    bw::SetLogSink({});
    unsetenv("BRINDLEWICK_GEOCODE_HOST");
    bw::SetCurrentLocationService(nullptr);
    bw::SetWeb(nullptr);
    bw::SetCurrentDevice(nullptr);
    bw::SetPrefs(nullptr);
  }
  std::string Saved() { return SaveLoadData::LoadData("CodeCountry", true); }
  // Starts the component and runs `seconds` of frames.
  void RunDetection(double seconds) {
    auto* object = world_.CreateObject("Country");
    object->AddComponent<GetCountryPlayer>();
    // The services answer before the world runs, so a request made during one tick can be answered
    // in the next frame at the earliest. The step 0.25 is exact in binary: 3 seconds give 12
    // frames and 25 seconds give 100.
    for (double t = 0; t < seconds; t += 0.25) {
      location_.Pump();
      web_.Poll();
      world_.Tick(0.25f);
      now_ += 0.25;
    }
  }

  std::unique_ptr<bw::PrefStore> prefs_;
  bw::FixedDevice device_{"device", bw::SystemLanguage::English};
  double now_ = 0;
  bw::FakeWebClient web_{[this] { return now_; }};
  bw::FakeLocationService location_;
  // Declared after the fakes and therefore destroyed before them, so components still in the world
  // go while the fakes exist.
  bw::World world_{bw::ProgramServices()};
  std::vector<std::string> logLines_;
};

TEST_F(CountryDetection, TheLanguageGuessFillsOnlyAMissingOrNullCode) {
  location_.SetEnabledByUser(false);
  struct Case {
    const char* saved;
    const char* after;
  };
  // The text "Null" counts as missing, just like an empty value, and both become "US" for an
  // English device. A real code such as "FR" is kept.
  for (const Case& c : {Case{"", "US"}, Case{"Null", "US"}, Case{"FR", "FR"}}) {
    SaveLoadData::SaveData("CodeCountry", c.saved, true);
    GetCountryPlayer country;
    country.GuessFromLanguage();
    EXPECT_EQ(Saved(), c.after) << c.saved;
  }
  // A language that gives no country saves the text "Null", which a later guess may overwrite, as
  // the second case above shows.
  device_.SetLanguage(bw::SystemLanguage::Unknown);
  SaveLoadData::SaveData("CodeCountry", "", true);
  GetCountryPlayer().GuessFromLanguage();
  EXPECT_EQ(Saved(), "Null");
}

TEST_F(CountryDetection, ThePositionReplacesTheGuessAndTheServiceEndsStopped) {
  // The device language is English, so the guess alone would give "US"; "VN" can come only from
  // the lookup.
  location_.ScriptStart(bw::LocationAnswer::Fix(21.0278, 105.8342));
  web_.RouteIgnoringQuery("http://geo.test/maps/api/geocode/xml", Answer::Text(Geocode("OK", Component("VN", "country"))));
  RunDetection(3);
  EXPECT_EQ(Saved(), "VN");
  EXPECT_EQ(location_.Status(), bw::LocationStatus::Stopped);
  // ASSERT, because the next line indexes the first call. The route ignores the query, so the
  // coordinates sent are checked only by comparing the full address.
  ASSERT_EQ(web_.Calls().size(), 1u);
  EXPECT_EQ(web_.Calls()[0].url, "http://geo.test/maps/api/geocode/xml?latlng=21.0278,105.8342&sensor=true");
  // The latitude 21.0278 must not show up in the log, so its opening digits are searched for in
  // each captured line.
  for (const auto& line : logLines_) EXPECT_EQ(line.find("21.0"), std::string::npos) << line;
}

TEST_F(CountryDetection, AFailedLookupLeavesTheGuess) {
  struct Case {
    const char* what;
    std::optional<bw::LocationAnswer> location;  // none: never comes up
    Answer geocode;
  };
  // The first two cases pair a failing location with a good VN answer, so a lookup made without a
  // position would show up as "VN". The other three have a position and fail at the web step.
  const std::vector<Case> cases = {
      {"location fails", bw::LocationAnswer::Failure(), Answer::Text(Geocode("OK", Component("VN", "country")))},
      {"location never starts", std::nullopt, Answer::Text(Geocode("OK", Component("VN", "country")))},
      {"network error", bw::LocationAnswer::Fix(1, 2), Answer::Failure("unreachable")},
      {"status not OK", bw::LocationAnswer::Fix(1, 2), Answer::Text(Geocode("OVER_QUERY_LIMIT", ""))},
      {"no country", bw::LocationAnswer::Fix(1, 2), Answer::Text(Geocode("OK", Component("Sea", "natural")))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this reset the "US" left by the previous case would satisfy the check even if no
    // guess were made.
    SaveLoadData::SaveData("CodeCountry", "", true);
    location_.Stop();
    location_.ClearCalls();
    if (c.location) location_.ScriptStart(*c.location);
    web_.ClearRoutes();
    web_.RouteIgnoringQuery("http://geo.test/maps/api/geocode/xml", c.geocode);
    // Long enough for the component to give up on a location that never comes up; the service must
    // be stopped by then.
    RunDetection(25);
    EXPECT_EQ(Saved(), "US");
    EXPECT_EQ(location_.Status(), bw::LocationStatus::Stopped);
  }
}

}  // namespace
