// What a screen reader is told beyond what the toolkit tells by itself: controls named by their captions
// and windows with their roles.
#pragma once

#include <QAccessible>

class QLabel;
class QWidget;

// The caption names the control it stands before (its buddy, read as the control's name or, for a
// drop-down list, which reads its selected item as its name, as the label it is labelled by). The list
// that drops down and the field of a list one may type into carry the caption as their names too.
void NameAfterCaption(QLabel* caption, QWidget* control);

// Every window of the given one's class reads as `role` (a frame, a dialog) instead of a filler. Called
// first thing in the window's constructor, before a screen reader can have asked about the window.
void SetWindowRole(QWidget* window, QAccessible::Role role);
