// Which names a profile can be stored under and still be found again. The profile file finds a section by
// its whole header line in any letter case, lists it by its name trimmed of blanks, and finds a key by its
// trimmed text before the first "=": a name those rules cannot give back would lose its profile.
#pragma once

#include <stdexcept>
#include <string>

class TIniFile32;

// Why a profile stored under `name` into the profile file, as `profiles` holds it now, could not be found
// again or would land in another profile's section: one sentence for the user. Empty when it can be stored.
// The name of a profile already stored under exactly that name is fine: storing replaces it in place.
std::string ProfileNameRefusal(const std::string& name, const TIniFile32& profiles);

// Why the listed profile `name` cannot be read back by that name from `profiles` (a name stored before such
// names were refused, or a file edited by hand), as a clause after "cannot be used: "; empty when it can.
std::string ListedProfileNameFault(const std::string& name, const TIniFile32& profiles);

// A profile name refused where no message box can say why; what() is ProfileNameRefusal's sentence.
class EProfileNameError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
