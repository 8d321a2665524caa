#include "game/core/SaveLoadData.h"

#include <optional>

#include "engine/prefs/PrefStore.h"
#include "game/core/GameSettings.h"

namespace {
bool AllInAlphabet(const std::string& s) {
  for (char c : s)
    if (SaveLoadData::AlphabetIndex(c) < 0) return false;
  return !s.empty();
}

std::string InitialKey() {
  // A key outside the alphabet would scramble nothing; keep the built-in one then.
  std::string k = GameSettings::InitialSaveKey();
  return AllInAlphabet(k) ? k : std::string("b7w2k9");
}
}  // namespace

std::string SaveLoadData::khoaBiMat = InitialKey();

const std::array<char, 67> SaveLoadData::banKyTu = {
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f', 'g',
    'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x',
    'y', 'z', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O',
    'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', ';', '-', '.', ',', '/'};

int SaveLoadData::AlphabetIndex(char c) {
  for (int i = 0; i < static_cast<int>(banKyTu.size()); ++i)
    if (banKyTu[static_cast<std::size_t>(i)] == c) return i;
  return -1;
}

std::string SaveLoadData::KeyForDevice(const std::string& uniqueIdentifier) {
  if (uniqueIdentifier.empty()) return InitialKey();
  return uniqueIdentifier.substr(0, 5);
}

std::vector<int> SaveLoadData::ViTriPhanTuKhoa(const std::string& chuoi, const std::string& khoa) {
  const std::size_t n = chuoi.size();
  const std::size_t m = khoa.size();
  std::vector<int> positions(n, 0);
  if (m == 0) return positions;  // no key: nothing shifts
  std::string extended;
  extended.reserve(n);
  if (n <= m) {
    extended = khoa.substr(0, n);
  } else {
    for (std::size_t i = 0; i < n / m; ++i) extended += khoa;
    extended += khoa.substr(0, n % m);
  }
  // A key character outside the alphabet fills no slot; the tail stays 0.
  std::size_t filled = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const int j = AlphabetIndex(extended[i]);
    if (j >= 0) positions[filled++] = j;
  }
  return positions;
}

std::string SaveLoadData::MaHoaVigenere(const std::string& banro, const std::string& khoa) {
  const std::vector<int> pos = ViTriPhanTuKhoa(banro, khoa);
  const int size = static_cast<int>(banKyTu.size());
  std::string out;
  out.reserve(banro.size());
  for (std::size_t i = 0; i < banro.size(); ++i) {
    const int j = AlphabetIndex(banro[i]);
    if (j >= 0) out += banKyTu[static_cast<std::size_t>((j + pos[i]) % size)];
  }
  return out;
}

std::string SaveLoadData::GiaiMaVigenere(const std::string& banma, const std::string& khoa) {
  const std::vector<int> pos = ViTriPhanTuKhoa(banma, khoa);
  const int size = static_cast<int>(banKyTu.size());
  std::string out;
  out.reserve(banma.size());
  for (std::size_t i = 0; i < banma.size(); ++i) {
    const int j = AlphabetIndex(banma[i]);
    if (j < 0) continue;
    int d = j - pos[i];
    if (d < 0) d += size;
    out += banKyTu[static_cast<std::size_t>(d)];
  }
  return out;
}

void SaveLoadData::SaveData(const std::string& varName, const std::string& data, bool MaHoa) {
  bw::PrefStore& store = bw::Prefs();
  if (MaHoa) {
    // Both copies in one write: a kill between two writes would leave copies that
    // disagree, and the value would read as absent.
    store.SetStrings({{varName, data}, {varName + "mh", MaHoaVigenere(data, khoaBiMat)}});
  } else {
    store.SetString(varName, data);
  }
  store.Flush();
}

std::string SaveLoadData::LoadData(const std::string& varName, bool MaHoa) {
  const bw::PrefStore& store = bw::Prefs();
  const std::string plain = store.GetString(varName, "");
  if (!MaHoa) return plain;
  const std::optional<std::string> scrambled = store.GetString(varName + "mh");
  if (plain.empty() || !scrambled) return {};
  // The scrambled copy keeps only the alphabet's characters ("Bob Smith" -> "Bob" "Smith"
  // shifted): scrambling the plain copy again and comparing in that form reads such a
  // value back as saved, and still catches an edited copy.
  return MaHoaVigenere(plain, khoaBiMat) == *scrambled ? plain : std::string();
}

void SaveLoadData::DeleteVar(const std::string& varName) {
  bw::PrefStore& store = bw::Prefs();
  store.DeleteKey(varName);
  store.DeleteKey(varName + "mh");
  store.Flush();
}

void SaveLoadData::DeleteAllVar() {
  bw::Prefs().DeleteAll();
  bw::Prefs().Flush();
}
