#include "wiring.h"

#include "shell/registercontext.h"

namespace printing {

void attachPrinting(shell::RegisterContext &main)
{
    (void)main;
}

}  // namespace printing
