/*
 * Turns the command line into an Options value, or into a message and an exit code for the caller
 * to print and return. parseOptions walks the arguments once and stores what it finds; rules that
 * involve two options are checked after the loop, so the order of options on the command line does
 * not matter to them. Files named by options are not opened here, so a wrong path shows up only
 * when the service or the TLS context is built.
 */
#include "options.h"

#include <charconv>

namespace eetsim {

// The defaults in this text are written by hand (port 0, delay 3000) and must be changed together
// with the initialisers in Options. The list of log columns likewise mirrors the line put together
// in Service::answer.
std::string usage()
{
    return R"(Usage: eet-sim [options]
Local EET service (SOAP, message version 3) for tests and demonstrations.
Listens on 127.0.0.1 only and prints its URL on one line once it listens.

Options:
  --port N          port to listen on; 0 (default) picks a free one
  --http            plain HTTP instead of HTTPS
  --cert FILE       server certificate (PEM) for HTTPS
  --key FILE        private key (PEM) of --cert
  --ca-out FILE     without --cert: write the CA of the server certificate
                    made at start to FILE, for clients to verify with
  --schema FILE     validate each Trzba against this XML schema instead of
                    the built-in EETXMLSchema.xsd of the project's copy of
                    the EET interface files (eet/)
  --no-schema       skip the schema check
  --fault MODE      answer every request with a fault:
                    none, delay, http500, drop, temp
  --delay-ms N      how long the delay fault waits (default 3000)
  --sign-cert FILE  sign every answer (WS-Security, like the real service)
                    with this certificate (PEM) ...
  --sign-key FILE   ... and its RSA key (PEM)
  --answers MODE    how answers are signed, for clients that must refuse
                    bad ones: signed (default with --sign-cert), unsigned
                    (default without), tampered (signed, then the FIK or the
                    error text changed), foreign (signed by a certificate of
                    a CA made at start that nobody trusts)
  --log FILE        append one line per accepted sale (see below)
  --verbose         one line per request on standard error
  --help            this text

Checks of each request, in this order (first failure answers):
  not well-formed XML                      Chyba kod 2
  not a SOAP Trzba or against the schema   Chyba kod 3
  WS-Security signature does not verify    Chyba kod 4
  BKP is not SHA-1 of the PKP signature    Chyba kod 5
  DIC differs from the certificate's CN    Varovani kod_varov 1
  PKP does not verify with the certificate Varovani kod_varov 3
  overeni="true"                           Chyba kod 0 (nothing registered)
  otherwise accepted: Potvrzeni with a fresh FIK and dat_prij.

Faults per request, by the receipt number (porad_cis) containing:
  DELAY    wait --delay-ms, then answer as usual
  HTTP500  HTTP 500 with a SOAP fault
  DROP     close the connection without an answer
  TEMP     Chyba kod -1 (temporary technical error)

Log file: one line per accepted sale, fields separated by a tab:
  1 fik  2 porad_cis  3 celk_trzba  4 zakl_nepodl_dph  5 zakl_dan1  6 dan1
  7 zakl_dan2  8 dan2  9 zakl_dan3  10 dan3  11 cest_sluz  12 pouzit_zboz1
  13 pouzit_zboz2  14 pouzit_zboz3  15 urceno_cerp_zuct  16 cerp_zuct
  17 pkp  18 bkp  19 dic_popl  20 id_provoz  21 id_pokl  22 dat_trzby
  23 dat_odesl  24 prvni_zaslani  25 rezim  26 uuid_zpravy
  An amount missing from the message is an empty field.

SIGTERM or SIGINT ends the service.
)";
}

namespace {

// Accepts a whole string of decimal digits with an optional minus, whatever the locale: "80" gives
// 80, while "", " 80", "+80" and a number too big for int are refused.
bool toInt(const std::string &s, int &out)
{
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // from_chars stops quietly at the first character it cannot use, so "80x" yields 80 without an
    // error code; comparing the end pointer is what refuses it.
    return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

// A repeated option overwrites its earlier value. The first problem met ends the parsing, so
// "--port x --help" reports the bad port, while "--help --port x" prints the help.
std::optional<Options> parseOptions(const std::vector<std::string> &args, std::string &message, int &exitCode)
{
    Options o;
    // Stays empty unless --answers is given, which keeps "not given" apart from an explicit
    // "unsigned"; the default depends on --sign-cert, which may come later.
    std::optional<Answers> answers;
    // Set up front for all the error returns below; only --help changes it. On success it keeps
    // the value 2, so it has a meaning only when no options are returned.
    exitCode = 2;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        // Takes the next argument as it stands, even one that starts with dashes: "--log
        // --verbose" logs to a file called "--verbose". Moving the index forward keeps the loop
        // from reading the value as an option.
        auto value = [&](std::string &out) {
            if (i + 1 >= args.size()) {
                message = "eet-sim: " + a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            message = usage();
            exitCode = 0;
            return std::nullopt;
        } else if (a == "--http") {
            o.http = true;
        } else if (a == "--no-schema") {
            o.schema = false;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--port") {
            if (!value(v))
                return std::nullopt;
            // The upper bound matters because Server::listen narrows the port to 16 bits, where
            // 65536 would silently become 0, meaning any free port.
            if (!toInt(v, o.port) || o.port < 0 || o.port > 65535) {
                message = "eet-sim: bad port " + v;
                return std::nullopt;
            }
        } else if (a == "--delay-ms") {
            if (!value(v))
                return std::nullopt;
            // Zero is allowed and means no wait, since the server sleeps only for a delay above 0.
            if (!toInt(v, o.delayMs) || o.delayMs < 0) {
                message = "eet-sim: bad delay " + v;
                return std::nullopt;
            }
        } else if (a == "--cert") {
            if (!value(o.certFile))
                return std::nullopt;
        } else if (a == "--key") {
            if (!value(o.keyFile))
                return std::nullopt;
        } else if (a == "--ca-out") {
            if (!value(o.caOut))
                return std::nullopt;
        } else if (a == "--schema") {
            if (!value(o.schemaFile))
                return std::nullopt;
        } else if (a == "--sign-cert") {
            if (!value(o.signCert))
                return std::nullopt;
        } else if (a == "--sign-key") {
            if (!value(o.signKey))
                return std::nullopt;
        } else if (a == "--answers") {
            if (!value(v))
                return std::nullopt;
            if (v == "signed")
                answers = Answers::Signed;
            else if (v == "unsigned")
                answers = Answers::Unsigned;
            else if (v == "tampered")
                answers = Answers::Tampered;
            else if (v == "foreign")
                answers = Answers::Foreign;
            else {
                message = "eet-sim: unknown answers mode " + v;
                return std::nullopt;
            }
        } else if (a == "--log") {
            if (!value(o.logFile))
                return std::nullopt;
        } else if (a == "--fault") {
            if (!value(v))
                return std::nullopt;
            // "none" equals the default and still leaves the faults chosen by receipt number in
            // force; another mode overrides them.
            if (v == "none")
                o.fault = Fault::None;
            else if (v == "delay")
                o.fault = Fault::Delay;
            else if (v == "http500")
                o.fault = Fault::Http500;
            else if (v == "drop")
                o.fault = Fault::Drop;
            else if (v == "temp")
                o.fault = Fault::Temp;
            else {
                message = "eet-sim: unknown fault " + v;
                return std::nullopt;
            }
        } else {
            message = "eet-sim: unknown option " + a + "\n" + usage();
            return std::nullopt;
        }
    }
    if (!o.schema && !o.schemaFile.empty()) {
        message = "eet-sim: --schema and --no-schema exclude each other";
        return std::nullopt;
    }
    // Comparing the two empty() results is an exclusive or: true when exactly one of the pair is
    // given.
    if (o.signCert.empty() != o.signKey.empty()) {
        message = "eet-sim: --sign-cert and --sign-key go together";
        return std::nullopt;
    }
    // With the signing pair and no --answers this gives Signed, without both it gives Unsigned; an
    // explicit mode wins, so "--answers unsigned" turns signing off despite a certificate.
    o.answers = answers.value_or(o.signCert.empty() ? Answers::Unsigned : Answers::Signed);
    // Foreign is left out on purpose of this test: the service makes its own identity for it and
    // needs no files.
    if ((o.answers == Answers::Signed || o.answers == Answers::Tampered) && o.signCert.empty()) {
        message = "eet-sim: signed and tampered answers need --sign-cert and --sign-key";
        return std::nullopt;
    }
    if (o.certFile.empty() != o.keyFile.empty()) {
        message = "eet-sim: --cert and --key go together";
        return std::nullopt;
    }
    return o;
}

}  // namespace eetsim
