// The kinds of video file Vantorel converts, told by the file name's extension.
#pragma once

#include <string>

// The file name's extension from its last point, in lower case; empty when the name has no point.
std::string LowerExtension(const std::string& path);

// True for .3gp, .3g2, .avi, .m4v, .mp4, .mpeg, .mpg, .asf, .mov, .wmv, .vob, .rm, .rmvb, .flv and .swf, in
// any letter case.
bool HasAcceptedExtension(const std::string& path);
