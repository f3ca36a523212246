#pragma once
// EET client: registers one sale at a time with the Czech sales-registration
// service. Settings are written first, then SetHodnota for the amounts, then
// Odeslat; the results describe the latest attempt.
//
// Odeslat returns normally whatever the service or the network does; only a
// certificate file that cannot be used throws (CertificateError).

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace regclient {

// What became of the latest Odeslat.
enum class Outcome {
    NotSent,           // Odeslat not called yet
    Accepted,          // FIK obtained
    Refused,           // the service answered with Chyba (kod 0 in verification mode too)
    Timeout,           // no answer within Timeout ms
    ConnectionFailed,  // refused or unreachable
    TlsFailed,         // the server's certificate did not verify
    NoAnswer,          // the connection was closed without an answer
    HttpError,         // HTTP status other than 200
    UnreadableAnswer,  // the answer is not an Odpoved we can read
    UnverifiedAnswer,  // PodpisCA set and the answer's signature did not verify: not believed
    InvalidData,       // a value cannot go into the message; nothing was sent
    NotHttps,          // the URL is not an https:// address; nothing was sent
};

// Where the time of the latest Odeslat went, for benchmarks.
struct AttemptTiming {
    std::chrono::nanoseconds signing{};   // codes, message, WS-Security signature
    std::chrono::nanoseconds exchange{};  // HTTPS request and reading the answer
    long newConnections = 0;              // 0 when a kept-alive connection was used
};

class EetClient {
public:
    EetClient();
    ~EetClient();
    EetClient(EetClient &&) noexcept;
    EetClient &operator=(EetClient &&) noexcept;
    EetClient(const EetClient &) = delete;
    EetClient &operator=(const EetClient &) = delete;

    // Settings.
    void SetURL(std::string url);    // https:// only: a sale never goes out unencrypted
    void Timeout(int milliseconds);  // whole exchange
    void DIC(std::string dic);
    void CertHeslo(std::string password);
    void CertSb(std::string path);            // PKCS#12 file
    void ZjednodusenyRezim(bool simplified);  // true: rezim 1, false: rezim 0
    void Overeni(bool verification);          // verification mode: checked, never registered
    void IDProvoz(std::string idProvoz);
    void IDPokl(std::string idPokl);
    // CA file that verifies the service's TLS certificate; empty (default)
    // means the system's CA store.
    void CaSoubor(std::string path);
    // CA file (PEM, one or more certificates) that must have issued the
    // certificate signing the service's answers; empty (default) means
    // answers are read unverified.
    void PodpisCA(std::string path);

    // One of T_Zakl_DPH0, T_Zakl_DPH1, T_DPH1, T_Zakl_DPH2, T_DPH2,
    // T_Zakl_DPH3, T_DPH3, T_Cest_DPH, T_Pou_DPH1, T_Pou_DPH2, T_Pou_DPH3,
    // T_Urc_Cerp, T_Cerp_Zuct with a decimal amount ('.' separator).
    // Returns 0, -1 for an unknown name, -2 for text that is not an amount.
    // Values stay set for later sales until set again.
    int SetHodnota(std::string_view name, std::string_view amount);

    // Builds, signs and sends one sale. Time stamps are local date-times
    // "yyyy-mm-dd hh:mm:ss" (or with 'T'), which get the UTC offset in force
    // at that moment, or already carry an offset. An empty datOdesl means
    // now. The first argument is reserved and ignored. Returns the FIK
    // (empty when none was obtained).
    std::string Odeslat(int reserved, bool prvniZaslani, const std::string &poradCis, const std::string &datTrzby,
                        const std::string &datOdesl, const std::string &celkTrzba);

    // Results of the latest Odeslat.
    const std::string &UUIDZpravy() const;
    const std::string &FIK() const;  // empty exactly when not accepted
    const std::string &PKP() const;
    const std::string &PKPPlain() const;
    const std::string &BKP() const;
    const std::string &ZpravaXML() const;   // the signed SOAP message as sent
    const std::string &DatPrijeti() const;  // reception time as the service gave it
    const std::string &Chyba() const;       // why no FIK: "kod N: text" or the failure
    const std::string &Varovani() const;    // the service's warnings, "kod N: text; …"
    // The service's answer as it came, byte for byte (its signature still
    // verifies); empty when none came or it was not believed.
    const std::string &OdpovedXML() const;
    Outcome outcome() const;
    const AttemptTiming &timing() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace regclient
