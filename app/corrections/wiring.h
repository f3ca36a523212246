// The corrections' place in the main window: its pop-up menu's
// "vytvořit storno k dokladu" and "zrušit poslední doklad".
#pragma once

namespace shell {
class RegisterContext;
}

namespace corrections {

void attachCorrections(shell::RegisterContext &main);

}  // namespace corrections
