// The reference module's place in the main window: "definice typů dokladů" on
// the settings page, and the tax-ID list behind the entry window's "?" button
// (the entry window is attached first).
#pragma once

namespace shell {
class RegisterContext;
}

namespace reference {

void attachReference(shell::RegisterContext &main);

}  // namespace reference
