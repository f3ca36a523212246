/*
 * Sends a sale to the EET service and keeps what came of it. Settings live in Impl and last from
 * one Odeslat to the next, while results are reset at the start of each. Odeslat loads the
 * certificate, formats the sale, computes the codes, signs the envelope and only then posts it;
 * readAnswer turns the reply into an outcome. Invalid data or a failed exchange is reported
 * through outcome and chyba, with the codes still readable, whereas an unusable certificate or key
 * throws.
 */
#include "regclient/eetclient.h"

#include "regclient/codes.h"
#include "regclient/credentials.h"
#include "regclient/formats.h"
#include "regclient/message.h"
#include "regclient/response.h"
#include "regclient/signer.h"
#include "regclient/transport.h"

#include <openssl/crypto.h>

#include <array>
#include <cctype>
#include <optional>

namespace regclient {

namespace {

struct AmountName {
    std::string_view value;      // name given to SetHodnota
    std::string_view attribute;  // attribute of Data
};

// In the schema's attribute order.
constexpr std::array<AmountName, 13> kAmounts{{
    {"T_Zakl_DPH0", "zakl_nepodl_dph"},
    {"T_Zakl_DPH1", "zakl_dan1"},
    {"T_DPH1", "dan1"},
    {"T_Zakl_DPH2", "zakl_dan2"},
    {"T_DPH2", "dan2"},
    {"T_Zakl_DPH3", "zakl_dan3"},
    {"T_DPH3", "dan3"},
    {"T_Cest_DPH", "cest_sluz"},
    {"T_Pou_DPH1", "pouzit_zboz1"},
    {"T_Pou_DPH2", "pouzit_zboz2"},
    {"T_Pou_DPH3", "pouzit_zboz3"},
    {"T_Urc_Cerp", "urceno_cerp_zuct"},
    {"T_Cerp_Zuct", "cerp_zuct"},
}};

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // The casts are needed because std::tolower is undefined for negative values, which a plain
    // char holding a non-ASCII byte may have.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A sale goes only to a service that proves who it is: over plain HTTP
// anyone on the way could read it and forge the answer's FIK.
bool isHttps(std::string_view url)
{
    constexpr std::string_view scheme = "https://";
    return url.size() > scheme.size() && sameIgnoringCase(url.substr(0, scheme.size()), scheme);
}

// Overwrites the characters before clear(), which alone would leave them in the buffer.
// OPENSSL_cleanse is used because a plain memset may be optimized away.
void wipe(std::string &s)
{
    if (!s.empty())
        OPENSSL_cleanse(s.data(), s.size());
    s.clear();
}

}  // namespace

struct EetClient::Impl {
    // Settings.
    std::string url;
    long timeoutMs = 2000;
    std::string dic;
    std::string password;
    std::string certPath;
    bool simplified = false;
    bool verification = false;
    std::string idProvoz;
    std::string idPokl;
    std::string signatureCa;
    // Slot i belongs to kAmounts[i]; an empty slot leaves its attribute out of the message. The
    // values are not reset by Odeslat, so they carry over to the next sale unless overwritten.
    std::array<std::optional<std::string>, kAmounts.size()> amounts;

    // The loaded certificate and for which file and password.
    std::optional<Credentials> credentials;
    std::string loadedPath;
    std::string loadedPassword;

    HttpsTransport transport;

    // Results.
    std::string uuid, fik, pkp, pkpPlain, bkp, xml, datPrijeti, chyba, varovani, answer;
    Outcome outcome = Outcome::NotSent;
    AttemptTiming timing;

    ~Impl()
    {
        wipe(password);
        wipe(loadedPassword);
    }

    // Loads the file only when the path or password differs from the last successful load; a file
    // replaced under the same path is not noticed. The reference holds until the next reload.
    const Credentials &certificate()
    {
        if (!credentials || loadedPath != certPath || loadedPassword != password) {
            // Dropped before loading: if load() throws, the old certificate cannot be used with
            // the new settings, and the next call tries again.
            credentials.reset();
            credentials = Credentials::load(certPath, password);
            loadedPath = certPath;
            // Assignment may free the old buffer with the former password still in it, so it is
            // wiped first.
            wipe(loadedPassword);
            loadedPassword = password;
        }
        return *credentials;
    }

    // Clears fik and datPrijeti, so that neither is set beside a failure. The codes, the XML and
    // any warnings stay readable.
    void fail(Outcome o, std::string text)
    {
        outcome = o;
        fik.clear();
        datPrijeti.clear();
        chyba = std::move(text);
    }

    // Relies on the uuid and bkp that Odeslat has set for this message. The checks run from the
    // transport inwards, and the first that fails decides the outcome.
    void readAnswer(const HttpResult &http)
    {
        switch (http.error) {
        case TransportError::None: break;
        case TransportError::Timeout:
            return fail(Outcome::Timeout,
                        "časový limit " + std::to_string(timeoutMs) + " ms vypršel, služba EET neodpověděla");
        case TransportError::ConnectFailed:
            return fail(Outcome::ConnectionFailed, "spojení se službou EET selhalo: " + http.detail);
        case TransportError::TlsFailed:
            return fail(Outcome::TlsFailed, "ověření TLS certifikátu služby EET selhalo: " + http.detail);
        case TransportError::NoAnswer:
            return fail(Outcome::NoAnswer, "služba EET ukončila spojení bez odpovědi: " + http.detail);
        case TransportError::Other:
            return fail(Outcome::ConnectionFailed, "přenos do služby EET selhal: " + http.detail);
        }
        if (http.status != 200)
            return fail(Outcome::HttpError, "služba EET vrátila HTTP chybu " + std::to_string(http.status));

        const Answer a = parseAnswer(http.body, signatureCa);
        if (a.signatureRefused)
            return fail(Outcome::UnverifiedAnswer,
                        "odpověď služby EET neprošla ověřením podpisu (" + a.problem + "), FIK z ní nebyl přijat");
        if (!a.readable)
            return fail(Outcome::UnreadableAnswer, "nečitelná odpověď služby EET: " + a.problem);
        // Hex digits may differ in case. An answer without a BKP passes here; below it is refused
        // if it brings a FIK while PodpisCA is set.
        if (!a.bkp.empty() && !sameIgnoringCase(a.bkp, bkp))
            return fail(Outcome::UnreadableAnswer, "odpověď služby EET patří k jiné zprávě (BKP nesouhlasí)");
        // A signed confirmation of another sale, played back, must not
        // confirm this one: it has to name this message.
        if (!signatureCa.empty() && !a.fik.empty() &&
            (a.bkp.empty() || (!a.uuid.empty() && !sameIgnoringCase(a.uuid, uuid))))
            return fail(Outcome::UnverifiedAnswer,
                        "podepsané potvrzení služby EET nenese BKP a UUID této zprávy, FIK z něj nebyl přijat");
        // Gathered before the refusal check, so a refused sale keeps its warnings too. Two of them
        // read "kod 1: first; kod 2: second".
        for (const auto &[kod, text] : a.varovani) {
            if (!varovani.empty())
                varovani += "; ";
            varovani += "kod " + std::to_string(kod) + ": " + text;
        }
        // Stored only once the checks above have passed; after any of those failures OdpovedXML()
        // stays empty.
        answer = http.body;
        // The presence of a code decides, not its value: even kod 0 ends as Refused.
        if (a.kod)
            return fail(Outcome::Refused, "kod " + std::to_string(*a.kod) + ": " + a.chybaText);
        outcome = Outcome::Accepted;
        fik = a.fik;
        datPrijeti = a.datPrijeti;
        chyba.clear();
    }
};

EetClient::EetClient() : d_(std::make_unique<Impl>()) {}
EetClient::~EetClient() = default;
// A move hands over the Impl pointer. The client moved from has a null d_, so it may only be
// destroyed or assigned to.
EetClient::EetClient(EetClient &&) noexcept = default;
EetClient &EetClient::operator=(EetClient &&) noexcept = default;

void EetClient::SetURL(std::string url)
{
    d_->url = std::move(url);
}
void EetClient::Timeout(int milliseconds)
{
    d_->timeoutMs = milliseconds;
}
void EetClient::DIC(std::string dic)
{
    d_->dic = std::move(dic);
}
void EetClient::CertHeslo(std::string password)
{
    // Wiped first, since the move assignment would release the old password's buffer as it is.
    wipe(d_->password);
    d_->password = std::move(password);
}
void EetClient::CertSb(std::string path)
{
    d_->certPath = std::move(path);
}
void EetClient::ZjednodusenyRezim(bool simplified)
{
    d_->simplified = simplified;
}
void EetClient::Overeni(bool verification)
{
    d_->verification = verification;
}
void EetClient::IDProvoz(std::string idProvoz)
{
    d_->idProvoz = std::move(idProvoz);
}
void EetClient::IDPokl(std::string idPokl)
{
    d_->idPokl = std::move(idPokl);
}
void EetClient::CaSoubor(std::string path)
{
    d_->transport.setCaFile(std::move(path));
}
void EetClient::PodpisCA(std::string path)
{
    d_->signatureCa = std::move(path);
}

// Returns 0 when the amount is stored, -1 for an unknown name and -2 for text that formatAmount
// rejects. After an error the earlier amount stays in place.
int EetClient::SetHodnota(std::string_view name, std::string_view amount)
{
    for (std::size_t i = 0; i < kAmounts.size(); ++i) {
        if (!sameIgnoringCase(name, kAmounts[i].value))
            continue;
        auto formatted = formatAmount(amount);
        if (!formatted)
            return -2;
        d_->amounts[i] = std::move(formatted);
        return 0;
    }
    return -1;
}

std::string EetClient::Odeslat(int /*reserved*/, bool prvniZaslani, const std::string &poradCis,
                               const std::string &datTrzby, const std::string &datOdesl, const std::string &celkTrzba)
{
    Impl &d = *d_;
    // A new UUID is made for each call, also when the same sale is sent again. The old results go
    // before the certificate is loaded: if that throws, the last sale's FIK cannot be taken for
    // this one's.
    d.uuid = newUuid4();
    d.fik.clear();
    d.pkp.clear();
    d.pkpPlain.clear();
    d.bkp.clear();
    d.xml.clear();
    d.datPrijeti.clear();
    d.chyba.clear();
    d.varovani.clear();
    d.answer.clear();
    d.outcome = Outcome::NotSent;
    d.timing = {};

    const Credentials &cert = d.certificate();  // throws when unusable

    std::string invalid;
    // Collects the problems instead of stopping at the first, so chyba can name them together.
    auto note = [&invalid](const std::string &what) {
        if (!invalid.empty())
            invalid += ", ";
        invalid += what;
    };
    Sale sale;
    sale.uuid = d.uuid;
    sale.prvniZaslani = prvniZaslani;
    sale.overeni = d.verification;
    sale.dic = d.dic;
    sale.idProvoz = d.idProvoz;
    sale.idPokl = d.idPokl;
    sale.poradCis = poradCis;
    sale.rezim = d.simplified ? 1 : 0;
    if (auto t = localTimestamp(datTrzby)) {
        sale.datTrzby = *t;
    } else {
        // The text is kept as given, so that the codes and the message can still be built for data
        // that will not be sent.
        sale.datTrzby = datTrzby;
        note("čas tržby \"" + datTrzby + "\"");
    }
    if (datOdesl.empty()) {
        sale.datOdesl = localTimestamp(std::chrono::system_clock::now());
    } else if (auto t = localTimestamp(datOdesl)) {
        sale.datOdesl = *t;
    } else {
        sale.datOdesl = datOdesl;
        note("čas odeslání \"" + datOdesl + "\"");
    }
    if (auto a = formatAmount(celkTrzba)) {
        sale.celkTrzba = *a;
    } else {
        sale.celkTrzba = celkTrzba;
        note("celková částka \"" + celkTrzba + "\"");
    }
    // Follows the order of kAmounts, whatever the order of the SetHodnota calls.
    for (std::size_t i = 0; i < kAmounts.size(); ++i)
        if (d.amounts[i])
            sale.amounts.emplace_back(kAmounts[i].attribute, *d.amounts[i]);

    using Clock = std::chrono::steady_clock;
    // A steady clock, so that a change of the system time does not distort the durations. Loading
    // the certificate is already done and not counted.
    const Clock::time_point signingStart = Clock::now();
    d.pkpPlain = pkpPlaintext(sale);
    const SecurityCodes codes = computeCodes(cert.key(), d.pkpPlain);
    d.pkp = codes.pkp;
    d.bkp = codes.bkp;

    // Runs for invalid data as well, to leave ZpravaXML() filled where possible. A signing error
    // becomes one more note and so ends as InvalidData.
    try {
        d.xml = signEnvelope(buildEnvelope(buildTrzba(sale, codes), cert.certificateBase64()), cert.key());
    } catch (const SigningError &e) {
        note(e.what());
    }
    const Clock::time_point exchangeStart = Clock::now();
    d.timing.signing = exchangeStart - signingStart;
    if (!invalid.empty()) {
        d.fail(Outcome::InvalidData, "neplatná data, zpráva nebyla odeslána: " + invalid);
        return {};
    }
    // Checked after signing, so a wrong URL still leaves the PKP, BKP and XML of the sale to the
    // caller.
    if (!isHttps(d.url)) {
        d.fail(Outcome::NotHttps, "chyba nastavení: URL služby EET \"" + d.url +
                                      "\" není adresa https://, zpráva nebyla odeslána (posílá se jen přes HTTPS "
                                      "s ověřeným certifikátem služby)");
        return {};
    }

    const HttpResult http = d.transport.post(d.url, d.xml, d.timeoutMs);
    d.readAnswer(http);
    // Includes the checking of the answer, not just the network time.
    d.timing.exchange = Clock::now() - exchangeStart;
    d.timing.newConnections = http.newConnections;
    return d.fik;
}

// The getters that return references point into Impl: the next Odeslat rewrites the values, so
// copy what has to outlast it.
const std::string &EetClient::UUIDZpravy() const
{
    return d_->uuid;
}
const std::string &EetClient::FIK() const
{
    return d_->fik;
}
const std::string &EetClient::PKP() const
{
    return d_->pkp;
}
const std::string &EetClient::PKPPlain() const
{
    return d_->pkpPlain;
}
const std::string &EetClient::BKP() const
{
    return d_->bkp;
}
const std::string &EetClient::ZpravaXML() const
{
    return d_->xml;
}
const std::string &EetClient::DatPrijeti() const
{
    return d_->datPrijeti;
}
const std::string &EetClient::Chyba() const
{
    return d_->chyba;
}
const std::string &EetClient::Varovani() const
{
    return d_->varovani;
}
const std::string &EetClient::OdpovedXML() const
{
    return d_->answer;
}
Outcome EetClient::outcome() const
{
    return d_->outcome;
}
const AttemptTiming &EetClient::timing() const
{
    return d_->timing;
}

}  // namespace regclient
