// The conversion settings: what the main window and the Options dialog hold for the batch, as a value.
#pragma once

#include <string>

// The conversion settings one file is encoded with, read when that file's turn comes.
struct TConversionSettings {
    int OutputType = 0; // 0 RealMedia video, 1 MP3 audio (the output type list's order)
    // The selected item texts of the eight options; an empty text stands for no selection.
    std::string VideoBitrate, VideoSize, FrameRate, Aspect, AudioBitrate, Volume, AudioChannels, SampleRate;
    std::string OutputFolder; // as the user gave it; a missing final "/" is added
    std::string Unusable;     // why the file cannot be converted with these settings; empty when it can
};
