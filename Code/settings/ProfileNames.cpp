#include "ProfileNames.h"

#include "IniFiles32.h"
#include "Unit_ConfigInfo.h"

#include <QString>

#include <algorithm>

namespace {

enum class TNameFault { None, Empty, Control, OuterBlank, Separator };

bool IsControl(QChar c) {
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

// What the name alone does to the file: a line break splits its lines, blanks at the ends are trimmed off
// the listed name and the key, a "=" ends the key.
TNameFault NameFault(const std::string& name) {
    if (name.empty()) return TNameFault::Empty;
    const QString text = QString::fromUtf8(name.data(), qsizetype(name.size()));
    // Bytes count too: a name that is no UTF-8 text still must not hold a control byte.
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 32; }) ||
        std::any_of(text.begin(), text.end(), IsControl))
        return TNameFault::Control;
    // Blanks beyond the ones the file trims read as blanks too, and would tell two listed names apart only
    // by what cannot be seen.
    if (TrimControl(name) != name || text.front().isSpace() || text.back().isSpace())
        return TNameFault::OuterBlank;
    if (name.find('=') != std::string::npos) return TNameFault::Separator;
    return TNameFault::None;
}

std::string Header(const std::string& name) {
    return "[" + name + "]";
}

// The name of the section the file finds for `name` when that is another one (a name in other letter
// case); empty when it finds none or the name's own.
std::string OtherSectionFound(const std::string& name, const TIniFile32& profiles) {
    const long line = profiles.FindSection(name);
    if (line < 0) return std::string();
    const std::string& header = profiles.GetLines()[size_t(line)];
    if (header == Header(name)) return std::string();
    return TrimControl(header.substr(1, header.size() - 2));
}

bool IsQualityName(const std::string& name) {
    const TStringList qualities = OptionItems(QualityNameList);
    return std::find(qualities.begin(), qualities.end(), name) != qualities.end();
}

} // namespace

std::string ProfileNameRefusal(const std::string& name, const TIniFile32& profiles) {
    switch (NameFault(name)) {
    case TNameFault::Empty:
        return "A profile needs a name.";
    case TNameFault::Control:
        return "A profile name cannot hold a line break or another control character.";
    case TNameFault::OuterBlank:
        return "A profile name cannot begin or end with a blank: the settings file would drop it and not "
               "find the profile again.";
    case TNameFault::Separator:
        return "A profile name cannot hold \"=\": the settings file would end the name there and not "
               "find the profile again.";
    case TNameFault::None:
        break;
    }
    // A command line chooses a quality before a profile of the same name.
    if (IsQualityName(name)) return "\"" + name + "\" is the name of a quality: choose another name.";
    if (const std::string other = OtherSectionFound(name, profiles); !other.empty())
        return "\"" + name + "\" differs from the profile \"" + other +
               "\" only in letter case, which the settings file does not tell apart: choose \"" + other +
               "\" to replace that profile, or another name.";
    return std::string();
}

std::string ListedProfileNameFault(const std::string& name, const TIniFile32& profiles) {
    switch (NameFault(name)) {
    case TNameFault::Empty:
        return "it has no name";
    case TNameFault::Control:
        return "its name holds a control character, which the settings file cannot find again";
    case TNameFault::OuterBlank:
        return "its name begins or ends with a blank, which the settings file cannot find again";
    case TNameFault::Separator:
        return "its name holds \"=\", which the settings file cannot find again";
    case TNameFault::None:
        break;
    }
    if (profiles.FindSection(name) < 0)
        return "its name stands in the settings file with blanks that the file cannot find again";
    if (const std::string other = OtherSectionFound(name, profiles); !other.empty())
        return "the settings file takes it for the profile '" + other +
               "', which differs only in letter case";
    return std::string();
}
