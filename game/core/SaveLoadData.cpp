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

namespace {
// The shifts the key gives a text, one by one: the key repeated to the text's length, its
// characters outside the alphabet skipped, and 0 once it runs out of alphabet characters.
class KeyShifts {
 public:
  KeyShifts(std::size_t textSize, const std::string& key) : n_(textSize), key_(key) {}
  int Next() {
    while (!key_.empty() && at_ < n_) {
      const int j = SaveLoadData::AlphabetIndex(key_[at_++ % key_.size()]);
      if (j >= 0) return j;
    }
    return 0;
  }

 private:
  std::size_t n_;
  const std::string& key_;
  std::size_t at_ = 0;  // in the repeated key
};
}  // namespace

std::vector<int> SaveLoadData::ViTriPhanTuKhoa(const std::string& chuoi, const std::string& khoa) {
  std::vector<int> positions(chuoi.size(), 0);
  KeyShifts shifts(chuoi.size(), khoa);
  for (int& p : positions) p = shifts.Next();
  return positions;
}

// Scrambling and unscrambling take the shifts as they go, with no list of them: a save
// happens in the middle of a run (a key picked up).
std::string SaveLoadData::MaHoaVigenere(const std::string& banro, const std::string& khoa) {
  KeyShifts shifts(banro.size(), khoa);
  const int size = static_cast<int>(banKyTu.size());
  std::string out;
  out.reserve(banro.size());
  for (std::size_t i = 0; i < banro.size(); ++i) {
    const int shift = shifts.Next();
    const int j = AlphabetIndex(banro[i]);
    if (j >= 0) out += banKyTu[static_cast<std::size_t>((j + shift) % size)];
  }
  return out;
}

std::string SaveLoadData::GiaiMaVigenere(const std::string& banma, const std::string& khoa) {
  KeyShifts shifts(banma.size(), khoa);
  const int size = static_cast<int>(banKyTu.size());
  std::string out;
  out.reserve(banma.size());
  for (std::size_t i = 0; i < banma.size(); ++i) {
    const int shift = shifts.Next();
    const int j = AlphabetIndex(banma[i]);
    if (j < 0) continue;
    int d = j - shift;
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
