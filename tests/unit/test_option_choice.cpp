// The selections a batch without a window converts with, against what the window's lists would show.
#include "OptionChoice.h"

#include <gtest/gtest.h>

namespace {

// The six profile fields and aspect and volume as item texts, the way the command line reads them.
std::string Texts(const TOptionChoice& c) {
    return OptionItemText(VideoSizeList, c.Fields[0]) + "|" + OptionItemText(FrameRateList, c.Fields[1]) +
           "|" + OptionItemText(VideoBitrateList, c.Fields[2]) + "|" +
           OptionItemText(AudioBitrateList, c.Fields[3]) + "|" +
           OptionItemText(AudioChannelsList, c.Fields[4]) + "|" +
           OptionItemText(SampleRateList, c.Fields[5]) + "|" + OptionItemText(AspectRatioList, c.Aspect) +
           "|" + OptionItemText(VolumeList, c.Volume);
}

} // namespace

TEST(OptionChoice, QualitiesAndProfilesGiveWhatTheWindowWouldSelect) {
    const std::string startup = Texts(StartupOptionChoice());
    const struct {
        int type, quality;
        std::string profile, texts;
    } cases[] = {
        // RM "Normal Quality" is what the window starts with.
        {0, 2, "", startup},
        {0, 0, "",
         "320x240|15|256|48|1 channel, Mono|22050|4:3|" +
             OptionItemText(VolumeList, StartupOptionChoice().Volume)},
        // MP3 presets leave the video lists as the start-up preset set them.
        {1, 4, "",
         "320x240|25|768|224|2 channels, Stereo|48000|4:3|" +
             OptionItemText(VolumeList, StartupOptionChoice().Volume)},
        {0, 5, "0|6|4|8|0|1",
         "160x112|30|1500|224|1 channel, Mono|32000|4:3|" +
             OptionItemText(VolumeList, StartupOptionChoice().Volume)},
        // A profile of another shape applies nothing; an index outside a list is no selection.
        {0, 6, "1|4|2|5|1", startup},
        {0, 5, "9|-1||5|1|2",
         "||768|128|2 channels, Stereo|44100|4:3|" +
             OptionItemText(VolumeList, StartupOptionChoice().Volume)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Texts(OptionChoiceFor(c.type, c.quality, c.profile)), c.texts) << c.profile;
    EXPECT_EQ(startup.substr(0, startup.rfind('|')), "320x240|25|768|128|2 channels, Stereo|44100|4:3");
}

TEST(OptionChoice, AProfileFieldThatIsNoNumberStopsThereAsInTheWindow) {
    TOptionChoice choice = StartupOptionChoice();
    EXPECT_THROW(ApplyQualityTo(choice, 0, 5, "0|6|x|8|0|1"), EConvertError);
    EXPECT_EQ(choice.Fields[0], 0);
    EXPECT_EQ(choice.Fields[1], 6);
    EXPECT_EQ(choice.Fields[2], StartupOptionChoice().Fields[2]);
}
