#pragma once
// The language in force at loading: the system language while it is still to be
// checked, otherwise the stored choice.

// Sets Modules::indexLanguage. Returns true when the system language was adopted (the
// caller then stores the settings and afterwards clears the check, in that order).
bool ChooseLanguageAtLoading();
