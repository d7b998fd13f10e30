// The option selections a batch without a window converts with: the window's start-up selections, then the
// output type's quality preset or a saved profile's six choices, as choosing them in the window gives.
#pragma once

#include "Unit_ConfigInfo.h"

#include <array>
#include <string>

struct TOptionChoice {
    // Video size, frame rate, video bitrate, audio bitrate, channels, sample rate (the profile order).
    std::array<int, OptionFieldCount> Fields{};
    int Aspect = 0;
    int Volume = 0;
};

// What the window shows after start-up: every list at its default, then "Normal Quality" for RM video.
TOptionChoice StartupOptionChoice();

// The start-up choice with quality `qualityIndex` applied for `outputType`: a preset for 0 to 4, the stored
// `profileValue` of a saved profile beyond. A profile field that is no number stops there with
// EConvertError, the fields before it applied, as in the window.
TOptionChoice OptionChoiceFor(int outputType, int qualityIndex, const std::string& profileValue);
void ApplyQualityTo(TOptionChoice& choice, int outputType, int qualityIndex, const std::string& profileValue);

// Why a saved profile's stored value cannot be applied as it stands: it holds nothing, or not six choices.
// Empty when it can be (its fields may still fail as numbers).
std::string ProfileValueProblem(const std::string& profileValue);

// Why the saved profile `name` cannot be used as the profile file at `profileFile` now stands, in the words
// a file converted with it fails with: gone from the file, a name the file cannot find again, or a value
// that holds no choices or not six.
// Empty when it can be used, and then `value` (when given) receives its stored value. The window's batch
// and the batch without a window read a profile through this alike.
std::string SavedProfileRefusal(const std::string& profileFile, const std::string& name,
                                std::string* value = nullptr);

// The text of item `index` of an option list; empty for no selection (an index outside the list).
std::string OptionItemText(const TOptionList& list, int index);
