#include "SettingsProc.h"

#include "DataFolders.h"
#include "IniFiles32.h"
#include "OptionBoxes.h"
#include "ProfileNames.h"
#include "Unit_AppFunc.h"
#include "Unit_CommonLib.h"

#include <QDir>

#include <array>
#include <climits>
#include <exception>
#include <stdexcept>

namespace {

// The six option combos in the order of a profile's fields.
std::array<QComboBox*, OptionFieldCount> ProfileCombos() {
    return {OptionBox(TOptionBox::VideoSize),     OptionBox(TOptionBox::Framerate),
            OptionBox(TOptionBox::VideoBitrate),  OptionBox(TOptionBox::AudioBitrate),
            OptionBox(TOptionBox::AudioChannels), OptionBox(TOptionBox::AudioSample)};
}

TSelectOptionField SelectInProfileCombos() {
    return
        [combos = ProfileCombos()](int field, int index) { SelectComboItem(combos[size_t(field)], index); };
}

std::string CurrentProfileValue() {
    std::array<int, OptionFieldCount> indices{};
    const auto combos = ProfileCombos();
    for (size_t i = 0; i < combos.size(); ++i)
        indices[i] = ComboIndex(combos[i]);
    return JoinProfileValue(indices);
}

} // namespace

TSettingsProc* SettingsProc = nullptr;

void TSettingsProc::FillOptionCombo(QComboBox* combo, const TOptionList& list) {
    AppendComboItems(combo, OptionItems(list));
    SelectComboItem(combo, OptionDefaultIndex(list));
}

void TSettingsProc::FillProfileCombo(QComboBox* combo) {
    // The quality names come first, so that an unreadable profile file still leaves them to choose from.
    AppendComboItems(combo, OptionItems(QualityNameList));
    SelectComboItem(combo, OptionDefaultIndex(QualityNameList));
    const TStringList profiles = CommonLib->ReadConfigSections(ProfileFile);
    for (const std::string& name : profiles)
        AppendComboItem(combo, name, true);
}

void TSettingsProc::FillOptionCombos() {
    QComboBox* outputType = OptionBox(TOptionBox::OutputFiletype);
    QComboBox* profile = OptionBox(TOptionBox::Profile);
    OptionsWindow();
    FillOptionCombo(outputType, OutputFileTypeList);
    // A profile file that cannot be read is reported after every list is filled, as with a missing file.
    std::exception_ptr profileError;
    try {
        FillProfileCombo(profile);
    } catch (const EFileError&) {
        profileError = std::current_exception();
    }
    FillOptionCombo(OptionBox(TOptionBox::Aspectratio), AspectRatioList);
    FillOptionCombo(OptionBox(TOptionBox::VideoBitrate), VideoBitrateList);
    FillOptionCombo(OptionBox(TOptionBox::AudioBitrate), AudioBitrateList);
    FillOptionCombo(OptionBox(TOptionBox::AudioChannels), AudioChannelsList);
    FillOptionCombo(OptionBox(TOptionBox::Framerate), FrameRateList);
    FillOptionCombo(OptionBox(TOptionBox::AudioSample), SampleRateList);
    FillOptionCombo(OptionBox(TOptionBox::AudioVolumeGain), VolumeList);
    FillOptionCombo(OptionBox(TOptionBox::VideoSize), VideoSizeList);
    if (profileError) std::rethrow_exception(profileError);
}

void TSettingsProc::ApplyQualityPreset() {
    const QComboBox* profile = OptionBox(TOptionBox::Profile);
    QComboBox* customProfile = OptionBox(TOptionBox::CustomProfile);
    const int p = ComboIndex(profile);
    if (p >= QualityCount) {
        // A user profile, found by its position after the quality names.
        if (ComboCount(customProfile) == 0) ReloadOptionProfileNames();
        SelectComboItem(customProfile, p - QualityCount);
        ApplyUserProfile();
        return;
    }
    const int outputType = ComboIndex(OptionBox(TOptionBox::OutputFiletype));
    if (p < 0 || (outputType != 0 && outputType != 1)) return;
    // Audio output has no picture: its video options cannot be changed, but keep their selections.
    const bool video = outputType == 0;
    for (TOptionBox box :
         {TOptionBox::Aspectratio, TOptionBox::Framerate, TOptionBox::VideoBitrate, TOptionBox::VideoSize})
        EnableCombo(OptionBox(box), video);
    ApplyPresetText(QualityPresetText(outputType, p), SelectInProfileCombos());
}

std::string TSettingsProc::ReadSelectedProfileValue() {
    const QComboBox* box = OptionBox(TOptionBox::CustomProfile);
    const std::string name = ComboItemName(box, ComboIndex(box));
    // No profile is chosen: an empty name never has a value, so the file need not be read.
    if (name.empty()) return std::string();
    return CommonLib->ReadConfigValue(ProfileFile, name);
}

void TSettingsProc::ApplyUserProfile() {
    const std::string value = ReadSelectedProfileValue();
    ApplyProfileText(value, SelectInProfileCombos());
}

void TSettingsProc::AddUserProfile() {
    QWidget* options = OptionsWindow();
    TIniFile32 profiles(CommonLib->ConfigFilePath(ProfileFile));
    int32_t number;
    {
        // The counter is saved before the user is asked anything, so a number is never offered twice.
        TIniFile32 counter(CommonLib->ConfigFilePath(CounterFile));
        TStringList taken;
        profiles.ReadSections(&taken);
        number = NextProfileNumber(counter.ReadInteger("count", "count", 0), taken);
        counter.WriteInteger("count", "count", number);
    }
    const std::string proposed = ProposedProfileName(number - 1);
    std::string name = InputProfileName(options, proposed);
    // A name the file could not give back is refused with the reason and asked for again, as typed; Cancel
    // still gives the proposed name, which is always free.
    for (std::string refusal; !(refusal = ProfileNameRefusal(name, profiles)).empty();) {
        if (!CommonLib->ShowMessageBox(refusal, 1)) throw EProfileNameError(refusal);
        name = InputProfileName(options, proposed, name);
    }
    profiles.WriteString(name, name, CurrentProfileValue());
}

void TSettingsProc::DeleteUserProfile() {
    const QComboBox* box = OptionBox(TOptionBox::CustomProfile);
    if (ComboCount(box) == 0) return;
    TIniFile32 profiles(CommonLib->ConfigFilePath(ProfileFile));
    profiles.EraseSection(ComboCurrentName(box));
}

bool TSettingsProc::SaveUserProfile() {
    const std::string name = ComboCurrentName(OptionBox(TOptionBox::CustomProfile));
    TIniFile32 profiles(CommonLib->ConfigFilePath(ProfileFile));
    if (const std::string refusal = ProfileNameRefusal(name, profiles); !refusal.empty()) {
        if (!CommonLib->ShowMessageBox(refusal, 1)) throw EProfileNameError(refusal);
        return false;
    }
    profiles.WriteString(name, name, CurrentProfileValue());
    return true;
}

std::string TSettingsProc::ReadInitialFolder() {
    const TIniFile32 settings(CommonLib->ConfigFilePath(SettingsFile));
    return settings.ReadString("USRInfo", "InitDir", HomeFolder() + "/");
}

void TSettingsProc::SaveInitialFolder(const std::string& dialogFileName) {
    const std::string folder = FolderOfFileName(dialogFileName);
    if (folder.empty()) return;
    if (!FitsOneIniLine(folder)) {
        // A line break would split the stored line; the previous folder is kept instead.
        TAppFunc().WriteLog("open folder not stored, its name holds a line break: " +
                            EscapeLineBreaks(folder));
        return;
    }
    TIniFile32 settings(CommonLib->ConfigFilePath(SettingsFile));
    settings.WriteString("USRInfo", "InitDir", folder);
}
