/*
 * Builds the option selections a batch converts with, with no window. Every list starts at its
 * default index, then a quality preset text or a saved profile's stored value is applied through a
 * callback that writes indexes into the choice's Fields. SavedProfileRefusal reads the profile
 * file to check a profile's name and value before it is used.
 */
#include "OptionChoice.h"

#include "IniFiles32.h"
#include "ProfileNames.h"

#include <algorithm>

namespace {

// The callback the preset and profile appliers call once per field; a field outside 0 to
// OptionFieldCount-1 is ignored, so the choice keeps its old index there.
TSelectOptionField SelectIn(TOptionChoice& choice) {
    return [&choice](int field, int index) {
        if (field >= 0 && field < OptionFieldCount) choice.Fields[size_t(field)] = index;
    };
}

} // namespace

TOptionChoice StartupOptionChoice() {
    TOptionChoice choice;
    // The order must match Fields: video size, frame rate, video bitrate, audio bitrate, channels,
    // sample rate.
    choice.Fields = {OptionDefaultIndex(VideoSizeList),     OptionDefaultIndex(FrameRateList),
                     OptionDefaultIndex(VideoBitrateList),  OptionDefaultIndex(AudioBitrateList),
                     OptionDefaultIndex(AudioChannelsList), OptionDefaultIndex(SampleRateList)};
    choice.Aspect = OptionDefaultIndex(AspectRatioList);
    choice.Volume = OptionDefaultIndex(VolumeList);
    // The default quality's preset for the default output type then overrides the six field
    // defaults; aspect and volume keep theirs.
    ApplyPresetText(
        QualityPresetText(OptionDefaultIndex(OutputFileTypeList), OptionDefaultIndex(QualityNameList)),
        SelectIn(choice));
    return choice;
}

void ApplyQualityTo(TOptionChoice& choice, int outputType, int qualityIndex,
                    const std::string& profileValue) {
    // An index at or beyond QualityCount names a saved profile rather than a preset.
    if (qualityIndex >= QualityCount)
        ApplyProfileText(profileValue, SelectIn(choice));
    else
        ApplyPresetText(QualityPresetText(outputType, qualityIndex), SelectIn(choice));
}

TOptionChoice OptionChoiceFor(int outputType, int qualityIndex, const std::string& profileValue) {
    TOptionChoice choice = StartupOptionChoice();
    ApplyQualityTo(choice, outputType, qualityIndex, profileValue);
    return choice;
}

std::string ProfileValueProblem(const std::string& profileValue) {
    if (profileValue.empty()) return "it holds no choices";
    if (SplitText(profileValue, '|').size() != size_t(OptionFieldCount))
        return "it does not hold six choices";
    return std::string();
}

std::string SavedProfileRefusal(const std::string& profileFile, const std::string& name, std::string* value) {
    const TIniFile32 profiles(profileFile);
    TStringList names;
    profiles.ReadSections(&names);
    // The listed names are compared byte for byte, unlike FindSection, which ignores letter case.
    if (std::find(names.begin(), names.end(), name) == names.end())
        return "the profile '" + name + "' is no longer in the settings";
    // A profile's value is stored under a key equal to its own section name.
    const std::string stored = profiles.ReadString(name, name, "");
    // Read back as nothing because of its name, rather than because it holds nothing: the name is why.
    if (const std::string fault = stored.empty() ? ListedProfileNameFault(name, profiles) : std::string();
        !fault.empty())
        return "the profile '" + name + "' cannot be used: " + fault;
    if (const std::string problem = ProfileValueProblem(stored); !problem.empty())
        return "the profile '" + name + "' cannot be used: " + problem;
    if (value) *value = stored;
    return std::string();
}

std::string OptionItemText(const TOptionList& list, int index) {
    const TStringList items = OptionItems(list);
    return index >= 0 && size_t(index) < items.size() ? items[size_t(index)] : std::string();
}
