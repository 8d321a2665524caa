#pragma once
// The save store over the preference store: each value is kept twice, plain under its
// key and scrambled under key + "mh". A value whose copies disagree (edited by hand, or
// copied from another device) reads as absent.
#include <array>
#include <string>
#include <vector>

class SaveLoadData {
 public:
  // The scrambling key: the save setting until loading replaces it with the device's.
  static std::string khoaBiMat;
  // The 67-character alphabet: digits, lower- and uppercase letters, ";-.,/".
  static const std::array<char, 67> banKyTu;

  static void SaveData(const std::string& varName, const std::string& data, bool MaHoa);
  static std::string LoadData(const std::string& varName, bool MaHoa);
  static void DeleteVar(const std::string& varName);
  static void DeleteAllVar();

  static std::string MaHoaVigenere(const std::string& banro, const std::string& khoa);
  static std::string GiaiMaVigenere(const std::string& banma, const std::string& khoa);
  static std::vector<int> ViTriPhanTuKhoa(const std::string& chuoi, const std::string& khoa);

  // Index of a character in the alphabet, or -1.
  static int AlphabetIndex(char c);
  // The key for a device identifier: its first five characters (all of a shorter one);
  // the save setting when the identifier is empty.
  static std::string KeyForDevice(const std::string& uniqueIdentifier);
};
