// TCommonLib: encoder argument fragments of the conversion settings and the readers of the Config folder.
#include "Unit_CommonLib.h"

#include "DataFolders.h"
#include "IniFiles32.h"
#include "Unit_ConfigInfo.h"

namespace {

// The combo is the Options dialog's; the dialog reads its item.
std::string ItemText(const QComboBox* combo, int index) {
    return OptionComboItemText(combo, index);
}

} // namespace

// Empty for a null combo or an index outside its items, so each argument below then falls back to
// its fixed fragment.
std::string TCommonLib::VideoSizeArgument(const QComboBox* combo, int index) const {
    // With no selection the text is empty and the fragment is " -s 320x240"; the item "160x112"
    // gives " -s 160x112".
    return ::VideoSizeArgument(ItemText(combo, index));
}

std::string TCommonLib::VideoBitrateArgument(const QComboBox* combo, int index) const {
    return ::VideoBitrateArgument(ItemText(combo, index));
}

std::string TCommonLib::FrameRateArgument(const QComboBox* combo, int index) const {
    return ::FrameRateArgument(ItemText(combo, index));
}

std::string TCommonLib::AspectArgument(const QComboBox* combo, int index) const {
    return ::AspectArgument(ItemText(combo, index));
}

std::string TCommonLib::AudioBitrateArgument(const QComboBox* combo, int index) const {
    return ::AudioBitrateArgument(ItemText(combo, index));
}

std::string TCommonLib::SampleRateArgument(const QComboBox* combo, int index) const {
    return ::SampleRateArgument(ItemText(combo, index));
}

std::string TCommonLib::VolumeArgument(const QComboBox* combo, int index) const {
    return ::VolumeArgument(ItemText(combo, index));
}

std::string TCommonLib::AudioChannelsArgument(const QComboBox* combo, int index) const {
    // Only the item's first character is used: "2 channels, Stereo" gives " -ac 2".
    return ChannelsArgument(ItemText(combo, index));
}

// The combo is not read: the index is the output type, 0 giving " -vcodec rv20" and an index
// outside the list a lone space.
std::string TCommonLib::CodecArgument(const QComboBox*, int index) const {
    return CodecArgumentFor(index);
}

std::string TCommonLib::FormatArgument(const QComboBox*, int index) const {
    return FormatArgumentFor(index);
}

std::string TCommonLib::OutputExtension(const QComboBox*, int index) const {
    return OutputExtensionFor(index);
}

// The file name is appended as it stands to the Config folder derived from ExeFolder.
std::string TCommonLib::ConfigFilePath(const std::string& fileName) const {
    return DataFoldersFor(ExeFolder).Config + fileName;
}

TStringList TCommonLib::ReadConfigSections(const std::string& fileName) const {
    const TIniFile32 ini(ConfigFilePath(fileName));
    TStringList sections;
    ini.ReadSections(&sections);
    return sections;
}

// Profiles are stored under a key named like their section, so the value comes from key `name` in
// section `name`; a missing one reads as empty.
std::string TCommonLib::ReadConfigValue(const std::string& fileName, const std::string& name) const {
    const TIniFile32 ini(ConfigFilePath(fileName));
    return ini.ReadString(name, name, "");
}
