// The kinds of video file Vantorel converts, told by the file name's extension.
#pragma once

#include <string>

// The file name's extension from its last point, in lower case; empty when the name has no point.
std::string LowerExtension(const std::string& path);

// True for .3gp, .3g2, .avi, .m4v, .mp4, .mpeg, .mpg, .asf, .mov, .wmv, .vob, .rm, .rmvb, .flv and .swf, in
// any letter case.
bool HasAcceptedExtension(const std::string& path);

// Why a file named by the user (on the command line, "Open With") cannot be converted at all, in words for
// them: missing, a folder or another kind of non-file, not readable, not of an accepted kind. Empty when it
// can be tried.
std::string FileRefusal(const std::string& path);
