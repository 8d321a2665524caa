#pragma once
// The country a player is ranked under on the country leaderboard, guessed from the
// device's system language. The codes are the ones the leaderboard server already
// stores, unusual ones included, so they must not be "corrected" here.
#include <string>

#include "engine/device/SystemLanguage.h"

// Two-letter code for `language`; "Null" for Unknown and for values outside the enum.
std::string ToCountryCode(bw::SystemLanguage language);
