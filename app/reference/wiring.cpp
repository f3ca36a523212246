#include "wiring.h"

#include "shell/registercontext.h"

namespace reference {

void attachReference(shell::RegisterContext &main)
{
    (void)main;
}

}  // namespace reference
