// Lists that open wide enough for their items, and a closed box whose cut text shows whole as its tooltip.
#pragma once

class QComboBox;

// Keeps the combo's opened list at least as wide as its widest item, also after its items change.
void FitComboToItems(QComboBox* combo);
// The width the opened list needs for the combo's widest item.
int ComboItemsWidth(const QComboBox* combo);
