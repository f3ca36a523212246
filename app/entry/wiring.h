// The voucher entry inside the main window: "Nový doklad", a stored line
// opened from the lists, and the pending EET sales at close.
#pragma once

namespace shell {
class RegisterContext;
}

namespace entry {

// The entry window is created once, as a child of the main window, and
// lives as long as it does. It reads the main window only through main.
void attachEntryWindow(shell::RegisterContext &main);

}  // namespace entry
