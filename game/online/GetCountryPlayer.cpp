#include "game/online/GetCountryPlayer.h"

#include "engine/base/Log.h"
#include "engine/device/Device.h"
#include "engine/services/Services.h"
#include "engine/web/WebClient.h"
#include "game/core/SaveLoadData.h"
#include "game/localisation/CountryCodes.h"
#include "game/online/GeocodeAnswer.h"
#include "game/online/LeaderboardClient.h"

BW_REGISTER_COMPONENT(GetCountryPlayer)

namespace {

// Stops the location service however the lookup ends, the owner's destruction included.
// A routine ends with its owner, which may be after the program's services are gone: the
// stop is then already moot, and a destructor must not throw.
struct LocationStopper {
  ~LocationStopper() {
    try {
      bw::CurrentLocationService().Stop();
    } catch (const bw::MissingService&) {
    }
  }
};

}  // namespace

void GetCountryPlayer::Start() {
  GuessFromLanguage();
  if (bw::CurrentLocationService().IsEnabledByUser()) StartCoroutine(LookUpPosition());
}

void GetCountryPlayer::GuessFromLanguage() {
  std::string saved = SaveLoadData::LoadData(nameVarCodeCountry, true);
  if (saved.empty() || saved == "Null") {
    SaveLoadData::SaveData(nameVarCodeCountry, ToCountryCode(bw::CurrentDevice().Language()), true);
  }
}

bw::Routine GetCountryPlayer::LookUpPosition() {
  auto& location = bw::CurrentLocationService();
  LocationStopper stopper;
  location.Start();
  for (int i = 0; i < maxLocationWaits && location.Status() == bw::LocationStatus::Initialising; ++i) {
    co_await bw::SecondsRealtime{1};
  }
  if (location.Status() != bw::LocationStatus::Running) co_return;
  auto data = location.LastData();
  location.Stop();
  if (!data || !bw::IsValidLocation(*data)) co_return;

  const std::string host = online::GeocodeHost();
  if (host.empty()) {
    bw::DebugLog("Country lookup: no geocoding host set (BRINDLEWICK_GEOCODE_HOST)");
    co_return;
  }
  bw::RequestOptions options;
  options.timeoutSeconds = online::kRequestTimeoutSeconds;
  options.maxBytes = 256 * 1024;
  // The address holds the position: it is sent, never logged.
  auto request = bw::Web().Get(online::GeocodeAddress(host, data->latitude, data->longitude, online::GeocodeKey()),
                               options);
  bw::DebugLog("Country lookup: reverse geocoding requested");
  co_await request;
  if (request->HasError()) co_return;
  if (auto country = online::CountryFromGeocode(request->Text())) {
    SaveLoadData::SaveData(nameVarCodeCountry, *country, true);
  }
  request->Release();
}
