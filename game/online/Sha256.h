#pragma once
// SHA-256, for the one-way player key the leaderboard sees instead of the device id.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

std::array<std::uint8_t, 32> Sha256(std::string_view data);
std::string Sha256Hex(std::string_view data);
