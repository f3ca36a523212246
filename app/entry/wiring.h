// Hooks the entry window into the main window: "Nový doklad", a stored
// line opened from the lists, and the pending EET sales at close.
#pragma once

class QWidget;
class TForm1;

namespace entry {

// The entry window is created once, as a child of the main window, and
// lives as long as it does.
void attachEntryWindow(TForm1 &form);

}  // namespace entry
