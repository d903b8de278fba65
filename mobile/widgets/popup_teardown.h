#pragma once

class QObject;

// Qt 6.4 crashes when a window is destroyed while one of its popups is still shown: the popup hides
// itself from its destructor through the window's already destroyed event delivery. Closing every
// popup below `root` at once (without its exit animation) while the window still lives avoids that;
// call it before the engine or the window goes (at aboutToQuit, and in tests before deleting a window).
void closePopupsNow(QObject *root);
