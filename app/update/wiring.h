// The update module's place in the main window.
#pragma once

namespace shell {
class RegisterContext;
}

namespace update {

void attachUpdate(shell::RegisterContext &main);

}  // namespace update
