// What a screen reader is told beyond what the toolkit tells by itself: controls named by their captions
// and windows and panels with their roles.
#pragma once

#include <QAccessible>

class QLabel;
class QWidget;

// The caption names the control it stands before (its buddy, read as the control's name and, for a
// drop-down list, as the label it is labelled by; the list reads its choice as its value). The list that
// drops down and the field of a list one may type into carry the caption as their names too.
void NameAfterCaption(QLabel* caption, QWidget* control);

// Every window of the given one's class reads as `role` (a frame, a dialog) instead of a filler. Called
// first thing in the window's constructor, before a screen reader can have asked about the window.
void SetWindowRole(QWidget* window, QAccessible::Role role);

// The widget reads as `role` (a panel that groups controls, a picture) instead of what the toolkit makes
// of its class. Called before a screen reader can have asked about the widget.
void SetAccessibleRole(QWidget* widget, QAccessible::Role role);
