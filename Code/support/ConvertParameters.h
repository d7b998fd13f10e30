// The parameters of one encoder run; every field is a ready piece of the line (see JoinCommandLine in the
// engine). The utility object keeps the current file's for the progress window and the stop handlers.
#pragma once

#include <string>

struct TConvertParameterStruct {
    std::string EncoderPath;
    std::string SourceFile;
    std::string CodecArg;
    std::string VideoBitrateArg;
    std::string VideoSizeArg;
    std::string FrameRateArg;
    std::string AspectArg;
    std::string AudioBitrateArg;
    std::string VolumeArg;
    std::string AudioChannelsArg;
    std::string SampleRateArg;
    std::string FormatArg;
    std::string TrimArg;
    std::string OutputFolder;
    std::string OutputBaseName;
    std::string OutputExt;
};
