// The option boxes of the main window and the Options dialog, for the option and profile code that needs
// no widget: it names a box by its role and hands it to these helpers, which the Options dialog defines.
#pragma once

#include <string>
#include <vector>

class QComboBox;
class QWidget;

enum class TOptionBox {
    OutputFiletype, // main window
    Profile,        // main window
    CustomProfile,
    VideoSize,
    VideoBitrate,
    Framerate,
    Aspectratio,
    AudioBitrate,
    AudioSample,
    AudioVolumeGain,
    AudioChannels
};

// The box; the main window's throw std::logic_error before it exists, the Options dialog is made hidden
// on first need.
QComboBox* OptionBox(TOptionBox box);
// The main window hands over its output type and profile boxes when it makes them; they count until they go.
void SetMainWindowBoxes(QComboBox* outputFiletype, QComboBox* profile);
// The Options dialog, made hidden on first need; the parent of what it asks.
QWidget* OptionsWindow();

// Appends items; with storedName the item keeps the name's own bytes for the settings file.
void AppendComboItems(QComboBox* combo, const std::vector<std::string>& texts);
void AppendComboItem(QComboBox* combo, const std::string& text, bool storedName);
int ComboIndex(const QComboBox* combo);
int ComboCount(const QComboBox* combo);
void EnableCombo(QComboBox* combo, bool enabled);
// Replaces the profile box's items with the stored profile names; its text stays, nothing is selected.
void ReloadOptionProfileNames();

// Selects item `index`, or nothing when the index lies outside the list; raises no change handler.
void SelectComboItem(QComboBox* combo, int index);
// The name of item `index` as stored in the settings file (its own bytes); empty outside the list.
std::string ComboItemName(const QComboBox* combo, int index);
// The box's text: the selected item's stored name, or whatever the user typed.
std::string ComboCurrentName(const QComboBox* combo);
// Asks for a profile name in the application's input box, showing `typed` (the proposed name when empty);
// Cancel gives the proposed name.
std::string InputProfileName(QWidget* parent, const std::string& proposed, const std::string& typed = {});
