// What the three Qt windows share of their look and keys: the form font, the place on the
// desktop, and Escape that closes nothing.
#pragma once

class QFont;
class QKeyEvent;
class QWidget;

// The desktop's sans-serif face at 8 point; condensed where the layout's pixel positions were
// made for a narrower face (the main window).
QFont FormFont(bool condensed);
// Places the window at the centre of the desktop's work area.
void CentreOnDesktop(QWidget* window);
// Escape presses nothing: true when event was Escape (and is taken).
bool SwallowEscape(QKeyEvent* event);
