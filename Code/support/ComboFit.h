// Lists that open wide enough for their items, a closed box whose cut text shows whole as its tooltip, and
// file dialogs whose columns read whole.
#pragma once

class QComboBox;
class QFileDialog;

// Keeps the combo's opened list at least as wide as its widest item, also after its items change. With
// condenseToFit, a closed box narrower than its widest item draws its text condensed, as little as it
// must (to three quarters at most), so that a fixed item reads whole in a box of a fixed size.
void FitComboToItems(QComboBox* combo, bool condenseToFit = false);
// The width the opened list needs for the combo's widest item.
int ComboItemsWidth(const QComboBox* combo);

// Sizes the dialog's detail columns for what they show (sizes, the types of the files its filters name,
// dates in the user's format), the name column taking the rest; widens the dialog to keep the names in sight.
void FitFileDialogColumns(QFileDialog& dialog);
