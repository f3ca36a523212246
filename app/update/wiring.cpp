#include "wiring.h"

#include "shell/registercontext.h"

namespace update {

void attachUpdate(shell::RegisterContext &main)
{
    (void)main;
}

}  // namespace update
