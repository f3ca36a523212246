// The reference module's place in the main window.
#pragma once

namespace shell {
class RegisterContext;
}

namespace reference {

void attachReference(shell::RegisterContext &main);

}  // namespace reference
