/*
 * Holds the fixed item lists of each conversion option, the per-quality presets and the
 * per-output-type encoder pieces, with rules that use them without touching a widget. Each option
 * list ends with its default index as text, which OptionItems strips and OptionDefaultIndex
 * converts. Preset and profile texts are six "|"-separated indices handed field by field to a
 * select callback. The argument builders turn an item text into an encoder fragment, with a fixed
 * fallback when the text is empty.
 */
#include "Unit_ConfigInfo.h"

#include <algorithm>
#include <climits>

namespace {

// Twenty-one items from "0" to "500" in steps of 25, then the default "8", which selects "200".
TOptionList MakeVolumeList() {
    TOptionList list;
    for (int k = 0; k <= 20; ++k)
        list.push_back(std::to_string(25 * k));
    list.push_back("8");
    return list;
}

// A reference to a static empty string, so callers may keep it; negative and too-large indices
// both give it.
const std::string& EntryOrEmpty(const TStringList& list, int index) {
    static const std::string empty;
    return index >= 0 && size_t(index) < list.size() ? list[size_t(index)] : empty;
}

} // namespace

// The last element is the default: "0" selects "RM Video Files (*.rm)", and QualityNameList's "2"
// selects "Normal Quality".
const TOptionList OutputFileTypeList = {"RM Video Files (*.rm)", "MP3 Files (*.mp3)", "0"};
const TOptionList QualityNameList = {"Low Quality",       "Acceptable Quality", "Normal Quality",
                                     "Excellent Quality", "Superb Quality",     "2"};
const TOptionList AspectRatioList = {"4:3", "16:9", "0"};
const TOptionList VideoBitrateList = {"256", "512", "768", "1000", "1500", "3"};
const TOptionList AudioBitrateList = {"16", "32", "48", "64", "80", "128", "160", "192", "224", "2"};
const TOptionList AudioChannelsList = {"1 channel, Mono", "2 channels, Stereo", "1"};
const TOptionList FrameRateList = {"14.985", "15", "23.967", "24", "25", "29.97", "30", "4"};
const TOptionList SampleRateList = {"22050", "32000", "44100", "48000", "3"};
const TOptionList VolumeList = MakeVolumeList();
const TOptionList VideoSizeList = {"160x112", "320x240", "368x208", "0"};

const TStringList CodecArgumentList = {"-vcodec rv20", "-acodec aac -vn"};
const TStringList FormatNameList = {"none", "none"};
const TStringList OutputExtensionList = {".rm", ".mp3"};

// RM "Normal", "1|4|2|5|1|2", selects 320x240, 25 fps, 768 kbps, 128 kbps, stereo and 44100; the
// MP3 presets leave the three video fields as they are.
const TStringList RMPresetList = {"1|1|0|2|0|0", "1|2|1|4|1|1", "1|4|2|5|1|2", "1|5|3|7|1|2", "1|6|4|8|1|3"};
const TStringList MP3PresetList = {"none|none|none|2|0|0", "none|none|none|4|1|1", "none|none|none|5|1|2",
                                   "none|none|none|7|1|2", "none|none|none|8|1|3"};

TStringList OptionItems(const TOptionList& list) {
    return list.empty() ? TStringList() : TStringList(list.begin(), list.end() - 1);
}

// An empty list gives -1, which SelectComboItem turns into no selection.
int32_t OptionDefaultIndex(const TOptionList& list) {
    return list.empty() ? -1 : StrToInt(list.back());
}

std::string QualityPresetText(int outputType, int quality) {
    if (outputType == 0) return EntryOrEmpty(RMPresetList, quality);
    if (outputType == 1) return EntryOrEmpty(MP3PresetList, quality);
    return std::string();
}

// Fields past the sixth are ignored, and a shorter preset sets only the fields it has.
void ApplyPresetText(const std::string& preset, const TSelectOptionField& select) {
    const TStringList fields = SplitText(preset, '|');
    for (size_t i = 0; i < fields.size() && i < size_t(OptionFieldCount); ++i)
        if (fields[i] != "none") select(int(i), StrToInt(fields[i]));
}

void ApplyProfileText(const std::string& value, const TSelectOptionField& select) {
    if (value.empty()) return;
    const TStringList fields = SplitText(value, '|');
    // A value of any other shape is treated as six empty fields.
    if (fields.size() != size_t(OptionFieldCount)) return;
    // A stored "-1" from JoinProfileValue is passed on, and SelectComboItem clears that combo.
    for (int i = 0; i < OptionFieldCount; ++i)
        if (!fields[size_t(i)].empty()) select(i, StrToInt(fields[size_t(i)]));
}

// Indices {1,4,2,5,1,2} give "1|4|2|5|1|2"; a -1 is written as "-1".
std::string JoinProfileValue(const std::array<int, OptionFieldCount>& indices) {
    std::string value;
    for (size_t i = 0; i < indices.size(); ++i) {
        if (i > 0) value += '|';
        value += std::to_string(indices[i]);
    }
    return value;
}

// Widened to 64 bits so a count of INT32_MAX gives "UserProfileInfo2147483648" instead of
// overflowing; count 0 gives "UserProfileInfo1".
std::string ProposedProfileName(int32_t count) {
    return "UserProfileInfo" + std::to_string(int64_t(count) + 1);
}

int32_t NextProfileNumber(int32_t count, const TStringList& takenNames) {
    // Section names match without regard to letter case, so a name in any case takes its number.
    const auto taken = [&](int32_t number) {
        const std::string name = ProposedProfileName(number - 1);
        for (const std::string& section : takenNames)
            if (SameAsciiTextIgnoringCase(section, name)) return true;
        return false;
    };
    // Counter 4 proposes 5, and if "userprofileinfo5" is a section, 6 is tried next; a negative
    // counter or one at INT32_MAX restarts at 1.
    int32_t number = count >= 0 && count < INT32_MAX ? count + 1 : 1;
    // More profiles than numbers cannot be stored, so a free number comes before the limit or after 1.
    for (size_t tries = 0; tries <= takenNames.size() && taken(number); ++tries)
        number = number < INT32_MAX ? number + 1 : 1;
    return number;
}

std::string OptionArgument(const std::string& prefix, const std::string& itemText,
                           const std::string& fallback) {
    return itemText.empty() ? fallback : prefix + itemText;
}

std::string ChannelsArgument(const std::string& itemText) {
    // "1 channel, Mono" gives " -ac 1"; an empty text stays empty and yields the stereo fallback.
    return OptionArgument(" -ac ", itemText.substr(0, 1), " -ac 2");
}

std::string VideoSizeArgument(const std::string& itemText) {
    return OptionArgument(" -s ", itemText, " -s 320x240");
}

std::string VideoBitrateArgument(const std::string& itemText) {
    return OptionArgument(" -b ", itemText, " -b 512");
}

std::string FrameRateArgument(const std::string& itemText) {
    return OptionArgument(" -r ", itemText, " -r 25");
}

std::string AspectArgument(const std::string& itemText) {
    return OptionArgument(" -aspect ", itemText, " -aspect 4:3");
}

std::string AudioBitrateArgument(const std::string& itemText) {
    return OptionArgument(" -ab ", itemText, " -ab 64");
}

std::string SampleRateArgument(const std::string& itemText) {
    return OptionArgument(" -ar ", itemText, " -ar 44100");
}

// With no volume selected the fragment is a single space, adding no option.
std::string VolumeArgument(const std::string& itemText) {
    return OptionArgument(" -vol ", itemText, " ");
}

std::string CodecArgumentFor(int outputType) {
    return " " + EntryOrEmpty(CodecArgumentList, outputType);
}

// Both entries are "none", so no " -f" fragment is made for either output type, nor for one
// outside the list.
std::string FormatArgumentFor(int outputType) {
    const std::string& format = EntryOrEmpty(FormatNameList, outputType);
    return format.empty() || format == "none" ? std::string() : " -f " + format;
}

std::string OutputExtensionFor(int outputType) {
    return EntryOrEmpty(OutputExtensionList, outputType);
}

bool FitsOneIniLine(const std::string& text) {
    // The set is built with an explicit length of three so that the NUL is part of it.
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}
