// The option tables, the quality presets and the encoder argument fragments, without any window.
#include "PresetChoices.h"
#include "Unit_ConfigInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <vector>

namespace {

// Collects what an apply operation selects, field by field, in order.
struct Selections {
    std::vector<std::pair<int, int>> picks;
    TSelectOptionField Recorder() {
        return [this](int field, int index) { picks.emplace_back(field, index); };
    }
};

// The item texts a preset selects in the six fields, or "-" where it leaves the field alone.
std::vector<std::string> Decode(const std::string& preset) {
    // The list order matches the field numbers the apply callback passes, so field n is looked up
    // in lists[n]; reordering it would misread every preset.
    const std::vector<const TOptionList*> lists = {&VideoSizeList,    &FrameRateList,     &VideoBitrateList,
                                                   &AudioBitrateList, &AudioChannelsList, &SampleRateList};
    // Every field starts as "-", so a field the callback never reports stays marked as left alone.
    // A field number must be below OptionFieldCount to index this vector.
    std::vector<std::string> texts(OptionFieldCount, "-");
    ApplyPresetText(preset, [&](int field, int index) {
        // at() throws on an index outside the item list, so a preset that picks a missing item
        // fails the test instead of reading past the list.
        texts[size_t(field)] = OptionItems(*lists[size_t(field)]).at(size_t(index));
    });
    return texts;
}

} // namespace

// Each case pins a list's item count, its default index and the text at that index. For example,
// video bitrates has 5 items, and default index 3 reads "1000".
TEST(OptionTables, ItemsAndDefaultsOfEveryList) {
    struct Case {
        const char* name;
        const TOptionList& list;
        size_t count;
        int defaultIndex;
        std::string defaultText;
    };
    const Case cases[] = {
        {"output types", OutputFileTypeList, 2, 0, "RM Video Files (*.rm)"},
        {"qualities", QualityNameList, 5, 2, "Normal Quality"},
        {"aspect ratios", AspectRatioList, 2, 0, "4:3"},
        {"video bitrates", VideoBitrateList, 5, 3, "1000"},
        {"audio bitrates", AudioBitrateList, 9, 2, "48"},
        {"channels", AudioChannelsList, 2, 1, "2 channels, Stereo"},
        {"frame rates", FrameRateList, 7, 4, "25"},
        {"sample rates", SampleRateList, 4, 3, "48000"},
        {"volumes", VolumeList, 21, 8, "200"},
        {"video sizes", VideoSizeList, 3, 0, "160x112"},
    };
    for (const Case& c : cases) {
        // Names the list in any failure message raised inside this iteration.
        SCOPED_TRACE(c.name);
        const TStringList items = OptionItems(c.list);
        // ASSERT_EQ returns from the whole test on a wrong count, so the indexing below never runs
        // on a list that is too short.
        ASSERT_EQ(items.size(), c.count);
        EXPECT_EQ(OptionDefaultIndex(c.list), c.defaultIndex);
        EXPECT_EQ(items[size_t(c.defaultIndex)], c.defaultText);
    }
    // Volumes has 21 items with "200" at default index 8; these three checks pin both ends and the
    // second item.
    EXPECT_EQ(OptionItems(VolumeList).front(), "0");
    EXPECT_EQ(OptionItems(VolumeList)[1], "25");
    EXPECT_EQ(OptionItems(VolumeList).back(), "500");
}

// Output type 0 must select all six fields as in ExpectedPresetChoices. Type 1 must match the same
// row with its first three fields replaced by "-".
TEST(QualityPresets, SelectTheDocumentedChoicesForBothOutputTypes) {
    const auto& expected = ExpectedPresetChoices;
    for (int quality = 0; quality < QualityCount; ++quality) {
        SCOPED_TRACE(OptionItems(QualityNameList)[size_t(quality)]);
        EXPECT_EQ(Decode(QualityPresetText(0, quality)), expected[size_t(quality)]);
        // A copy, so the shared expected table stays intact for later qualities.
        std::vector<std::string> audioOnly = expected[size_t(quality)];
        // MP3 output greys out the three video choices.
        std::fill_n(audioOnly.begin(), 3, std::string("-"));
        EXPECT_EQ(Decode(QualityPresetText(1, quality)), audioOnly);
    }
}

TEST(QualityPresets, OutOfRangeChoicesGiveNoPreset) {
    // Each range is stepped one past both ends: quality -1 and 5 for five qualities, type -1 and 2
    // for two output types. Each case must give an empty text.
    for (const auto& [type, quality] : std::vector<std::pair<int, int>>{{0, -1}, {0, 5}, {-1, 2}, {2, 2}})
        EXPECT_EQ(QualityPresetText(type, quality), "") << type << "/" << quality;
}

TEST(ProfileValues, OnlyExactlySixFieldsApplyAndEmptyFieldsAreSkipped) {
    struct Case {
        std::string value;
        std::vector<std::pair<int, int>> picks;
    };
    // Only exactly six '|'-separated fields apply, with numbers passed through unchecked, as -1
    // and 9 show. An empty field skips only its own field, so "1||2|||2" picks fields 0, 2 and 5.
    const Case cases[] = {
        {"1|4|2|5|1|2", {{0, 1}, {1, 4}, {2, 2}, {3, 5}, {4, 1}, {5, 2}}},
        {"1|4|2|5|1", {}},
        {"1|4|2|5|1|2|0", {}},
        {"", {}},
        {"-1|9|2|5|1|2", {{0, -1}, {1, 9}, {2, 2}, {3, 5}, {4, 1}, {5, 2}}},
        {"1||2|||2", {{0, 1}, {2, 2}, {5, 2}}},
    };
    for (const Case& c : cases) {
        Selections s;
        ApplyProfileText(c.value, s.Recorder());
        EXPECT_EQ(s.picks, c.picks) << c.value;
    }
}

TEST(ProfileValues, AFieldThatIsNoNumberStopsThereAfterTheFieldsBeforeIt) {
    Selections s;
    try {
        // Field 2 is "x", so fields 0 and 1 have already been picked when the conversion throws;
        // nothing after it is picked.
        ApplyProfileText("1|4|x|5|1|2", s.Recorder());
        FAIL() << "no error";
    } catch (const EConvertError& error) {
        EXPECT_STREQ(error.what(), "'x' is not a valid integer value");
    }
    EXPECT_EQ(s.picks, (std::vector<std::pair<int, int>>{{0, 1}, {1, 4}}));
}

TEST(ProfileValues, StoredFormAndProposedNames) {
    EXPECT_EQ(JoinProfileValue({1, 4, 2, 5, 1, 2}), "1|4|2|5|1|2");
    EXPECT_EQ(JoinProfileValue({-1, 4, 2, 5, -1, 2}), "-1|4|2|5|-1|2");
    EXPECT_EQ(ProposedProfileName(0), "UserProfileInfo1");
    EXPECT_EQ(ProposedProfileName(41), "UserProfileInfo42");
    // The name uses the index plus one, and 2147483647 still gives 2147483648 rather than a
    // wrapped negative number.
    EXPECT_EQ(ProposedProfileName(2147483647), "UserProfileInfo2147483648");
}

TEST(ProfileValues, AnAddTakesTheCountersNextNumberOrTheFirstFreeOne) {
    const struct {
        int32_t Count;
        TStringList Taken;
        int32_t Number;
    } cases[] = {
        {0, {}, 1},
        {4, {"Keep", "UserProfileInfo4"}, 5},
        // The counter's number is taken, in any letter case.
        {4, {"userprofileinfo5", "UserProfileInfo6"}, 7},
        // A counter out of range starts again from 1 and skips what is there.
        {-7, {"UserProfileInfo1"}, 2},
        {INT32_MAX, {"UserProfileInfo1", "UserProfileInfo2"}, 3},
        {INT32_MAX - 1, {"UserProfileInfo2147483647", "UserProfileInfo1"}, 2},
    };
    // Each case gives a counter and the names already taken. The result is counter plus one unless
    // that name is taken, compared without letter case. Otherwise, or when the counter is out of
    // range, it is the first free number counting up.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Count);
        EXPECT_EQ(NextProfileNumber(c.Count, c.Taken), c.Number);
    }
}

TEST(ArgumentFragments, ItemTextOrFixedFallback) {
    // The item text follows the prefix; an empty item text gives the whole fallback fragment
    // instead.
    EXPECT_EQ(OptionArgument(" -ab ", "128", " -ab 64"), " -ab 128");
    EXPECT_EQ(OptionArgument(" -ab ", "", " -ab 64"), " -ab 64");
    EXPECT_EQ(ChannelsArgument("1 channel, Mono"), " -ac 1");
    EXPECT_EQ(ChannelsArgument("2 channels, Stereo"), " -ac 2");
    // No channel text falls back to two channels.
    EXPECT_EQ(ChannelsArgument(""), " -ac 2");
}

TEST(ArgumentFragments, OutputTypeFragments) {
    EXPECT_EQ(CodecArgumentFor(0), " -vcodec rv20");
    EXPECT_EQ(CodecArgumentFor(1), " -acodec aac -vn");
    EXPECT_EQ(FormatArgumentFor(0), "");
    EXPECT_EQ(FormatArgumentFor(1), "");
    EXPECT_EQ(OutputExtensionFor(0), ".rm");
    EXPECT_EQ(OutputExtensionFor(1), ".mp3");
    // No output type chosen: no codec and no extension rather than a read past the lists.
    EXPECT_EQ(CodecArgumentFor(-1), " ");
    EXPECT_EQ(OutputExtensionFor(2), "");
}

TEST(InitialFolder, FolderPartOfTheDialogFileName) {
    // Everything up to and including the last '/' is kept; a name with no '/' gives an empty
    // folder.
    EXPECT_EQ(FolderOfFileName("/home/ann/Videos/a.avi"), "/home/ann/Videos/");
    EXPECT_EQ(FolderOfFileName("/a.avi"), "/");
    EXPECT_EQ(FolderOfFileName("a.avi"), "");
    EXPECT_EQ(FolderOfFileName(""), "");
}
