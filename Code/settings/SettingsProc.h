// TSettingsProc: the settings operations the windows call: the option lists and their defaults, quality
// presets, user profiles and the folder the open-file dialog starts in. They work on the boxes the shell
// handed over (OptionBoxes.h) and on the files of the Config folder.
#pragma once

#include "Unit_ConfigInfo.h"

#include <string>

class QComboBox;

class TSettingsProc {
  public:
    // Appends the list's items and selects its default; selecting from code applies nothing.
    void FillOptionCombo(QComboBox* combo, const TOptionList& list);
    // The five quality names, then the user profiles in file order; "Normal Quality" selected.
    void FillProfileCombo(QComboBox* combo);
    // Fills the two lists of the main window and the eight of the Options dialog.
    void FillOptionCombos();
    // Applies the quality preset (or user profile) chosen on the main window to the option combos.
    void ApplyQualityPreset();

    std::string ReadSelectedProfileValue();
    void ApplyUserProfile();
    // A name the profile file could not give back is refused with a message that says why, and asked for
    // again.
    void AddUserProfile();
    void DeleteUserProfile();
    // False, with a message that says why, when the typed name could not be given back by the profile file:
    // nothing is stored then.
    bool SaveUserProfile();
    // The folder the open-file dialog starts in: the stored one, else the user's home folder.
    std::string ReadInitialFolder();
    // Stores the folder of the open-file dialog's current file name; nothing when the name is empty.
    void SaveInitialFolder(const std::string& dialogFileName);
};

// The program's one; made by the shell at start-up.
extern TSettingsProc* SettingsProc;
