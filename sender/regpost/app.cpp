/*
 * Carries out one sender run: takes the mode from field 0 of the argument, lets a Sender do the
 * work and leaves the answer in the result file. The file is emptied first and again after a
 * failure, so that an older answer is not taken for this run's. Exit code 1 means an exception was
 * caught; a missing argument or unreadable mode returns 0 and is told by a word in the file.
 */
#include "app.h"

#include "commandline.h"
#include "resultfile.h"
#include "sender.h"
#include "timing.h"

#include <exception>

namespace regpost {

int run(const std::optional<std::string> &argument, const std::filesystem::path &folder, std::ostream &errors)
{
    const ResultFile result(folder / "regpost_vysl.log");
    Timing timing = Timing::fromEnvironment();
    try {
        // No answer of an earlier run may survive this one.
        result.write("");
        if (!argument || argument->empty()) {
            result.write("zadna_data");
            return 0;
        }
        const auto mode = parseMode(field(*argument, 0));
        if (!mode) {
            result.write("chyba_dat");
            return 0;
        }
        Sender sender(folder, timing, &errors);
        switch (*mode) {
        case 1: {
            SaleFields sale;
            // Field 0 is the mode, so sale[0] comes from field 1.
            for (std::size_t i = 0; i < sale.size(); ++i)
                sale[i] = field(*argument, i + 1);
            result.write("");
            result.write(sender.registerSale(sale));
            break;
        }
        case 2: {
            const bool all = scopeIsAll(field(*argument, 1));
            result.write("");
            result.write(std::to_string(sender.countPending(all)));
            break;
        }
        case 3: {
            const bool all = scopeIsAll(field(*argument, 1));
            result.write("");
            result.write(std::to_string(sender.resendPending(all)));
            break;
        }
        // Another number, say 7, parses as a mode but starts no work: the file stays empty and the
        // run returns 0.
        default: break;
        }
        timing.report(errors);
        return 0;
    } catch (const std::exception &e) {
        errors << "regpost: " << e.what() << std::endl;
    } catch (...) {
        errors << "regpost: neznámá chyba" << std::endl;
    }
    try {
        result.write("");
    } catch (const std::exception &e) {
        errors << "regpost: " << e.what() << std::endl;
    }
    return 1;
}

}  // namespace regpost
