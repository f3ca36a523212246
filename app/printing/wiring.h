// The printing module's place in the main window.
#pragma once

namespace shell {
class RegisterContext;
}

namespace printing {

void attachPrinting(shell::RegisterContext &main);

}  // namespace printing
