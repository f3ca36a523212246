/*
 * Runs SQL through the MariaDB client library and returns results as text cells in a ResultSet. A
 * statement goes from query() or execute() to run(), where live() provides a working handle,
 * runStatement() sends the text and failed() sorts out errors. The members handle_, lost_ and
 * lostTransaction_ carry the connection's state: a transaction cut off by a lost connection blocks
 * further statements until rollback() or close(). A lost session is opened again, on another
 * configured server if need be, but the failed statement is not repeated. Helpers split scripts,
 * quote identifiers and parse server lists.
 */
#include "db.h"

#include <mysql.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

namespace db {

Error::Error(std::string message, unsigned code) : std::runtime_error(std::move(message)), code_(code) {}

namespace {

// The text and code must be taken before another call on the handle, or mysql_close(), does away
// with them. The context is used only where the library has no text of its own.
Error clientError(MYSQL *m, std::string_view context = {})
{
    std::string message = mysql_error(m);
    if (message.empty())
        message = std::string(context.empty() ? "database error" : context);
    return Error(std::move(message), mysql_errno(m));
}

Error statementError(MYSQL_STMT *s)
{
    return Error(mysql_stmt_error(s), mysql_stmt_errno(s));
}

using Clock = std::chrono::steady_clock;

// The client library reports a time-out as a lost connection; said plainly,
// the user learns that the server went silent rather than away.
Error explainTimeout(const Error &e, Clock::time_point started, unsigned readLimit, unsigned writeLimit)
{
    constexpr unsigned kServerGone = 2006;
    if (e.code() != kServerGone && e.code() != Error::kServerLost)
        return e;
    // The library counts whole seconds and may wake a little early.
    const double waited = std::chrono::duration<double>(Clock::now() - started).count() + 0.25;
    // With a read limit of 30 s and a write limit of 10 s, a wait of 12 s is put down to the write
    // limit and one of 30 s to the read limit. After 4 s neither has run out and the error goes
    // back as it came.
    const unsigned limit = waited >= readLimit ? readLimit : writeLimit;
    if (waited < limit)
        return e;
    return Error("Databázový server neodpověděl do " + std::to_string(limit) + " s (" + e.what() + ")", e.code());
}

// The kind decides how readStatementResult() binds a column. Decimals have a kind of their own
// that falls to its text branch, so their digits do not pass through a double; types not listed
// here are read as text too.
ColumnKind kindOf(const MYSQL_FIELD &f)
{
    switch (f.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR: return ColumnKind::Integer;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE: return ColumnKind::Number;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL: return ColumnKind::Decimal;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE: return ColumnKind::Date;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP: return ColumnKind::DateTime;
    case MYSQL_TYPE_TIME: return ColumnKind::Time;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
        // charsetnr 63 is binary; other "blobs" are TEXT columns
        return f.charsetnr == 63 ? ColumnKind::Blob : ColumnKind::Text;
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET: return ColumnKind::Text;
    default: return ColumnKind::Other;
    }
}

// Dates and date-times get the forms that DateTime::parse() reads. Fractions of a second are left
// out, and the sign is written only for times.
std::string formatTime(const MYSQL_TIME &t, ColumnKind kind)
{
    char buf[40];
    if (kind == ColumnKind::Date)
        std::snprintf(buf, sizeof buf, "%04u-%02u-%02u", t.year, t.month, t.day);
    else if (kind == ColumnKind::Time)
        std::snprintf(buf, sizeof buf, "%s%02u:%02u:%02u", t.neg ? "-" : "", t.hour, t.minute, t.second);
    else
        std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day, t.hour, t.minute,
                      t.second);
    return buf;
}

// Walks a statement text, telling the caller about each character that
// stands outside quotes and comments.
template <typename F>
void scanCode(std::string_view s, F &&onCode)
{
    // A quoted string or a comment is passed over in one step. onCode receives positions, not
    // characters, so that callers can cut the text there; they count bytes, so a multi-byte letter
    // is reported several times.
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const char c = s[i];
        if (c == '\'' || c == '"' || c == '`') {
            std::size_t j = i + 1;
            while (j < n) {
                // A backslash escapes the next character in strings but not in backtick names.
                if (s[j] == '\\' && c != '`') {
                    j += 2;
                    continue;
                }
                if (s[j] == c) {
                    if (j + 1 < n && s[j + 1] == c) {  // doubled quote
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unclosed quote leaves j at n, or at n + 1 when the text ends in a backslash;
            // min() keeps i within the text.
            i = std::min(j + 1, n);
            continue;
        }
        // Two dashes open a comment only before white space or the end of the text, so 5--1 stays
        // an expression. The line feed that ends the comment is itself reported as code.
        if (c == '#' || (c == '-' && i + 1 < n && s[i + 1] == '-' &&
                         (i + 2 == n || std::isspace(static_cast<unsigned char>(s[i + 2]))))) {
            while (i < n && s[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            const auto end = s.find("*/", i + 2);
            i = end == std::string_view::npos ? n : end + 2;
            continue;
        }
        onCode(i);
        ++i;
    }
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// A length of 4294967295 marks a NULL cell, which is why addCell() refuses a real value that long.
constexpr std::uint32_t kNullLength = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t kChunkSize = 256 * 1024;

}  // namespace

// ---------------------------------------------------------------- DateTime

std::string DateTime::toString() const
{
    char buf[40];
    if (dateOnly)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    return buf;
}

// Accepts two shapes after trimming: 10 characters as in "2024-05-01", marked dateOnly, or 19 as
// in "2024-05-01 08:30:00", where a T may replace the space. Other lengths give nothing. Ranges
// are not checked, so 0000-00-00 is read as a date of zeros.
std::optional<DateTime> DateTime::parse(std::string_view text)
{
    text = trim(text);
    // True only when all len characters were used up; from_chars() by itself would take "5x" as 5.
    auto num = [&](std::size_t pos, std::size_t len, int &out) {
        if (pos + len > text.size())
            return false;
        const auto r = std::from_chars(text.data() + pos, text.data() + pos + len, out);
        return r.ec == std::errc() && r.ptr == text.data() + pos + len;
    };
    DateTime d;
    if (text.size() < 10 || text[4] != '-' || text[7] != '-' || !num(0, 4, d.year) || !num(5, 2, d.month) ||
        !num(8, 2, d.day))
        return std::nullopt;
    if (text.size() == 10) {
        d.dateOnly = true;
        return d;
    }
    if (text.size() != 19 || (text[10] != ' ' && text[10] != 'T') || text[13] != ':' || text[16] != ':' ||
        !num(11, 2, d.hour) || !num(14, 2, d.minute) || !num(17, 2, d.second))
        return std::nullopt;
    return d;
}

// --------------------------------------------------------------- ResultSet

std::optional<std::size_t> ResultSet::findColumn(std::string_view name) const
{
    // Case is folded byte by byte, and of columns with the same name the first one is found.
    for (std::size_t i = 0; i < names_.size(); ++i) {
        const auto &n = names_[i];
        if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return i;
    }
    return std::nullopt;
}

std::size_t ResultSet::column(std::string_view name) const
{
    if (auto i = findColumn(name))
        return *i;
    throw Error("Unknown column '" + std::string(name) + "' in result");
}

bool ResultSet::next()
{
    // SIZE_MAX is the state before the first row. At the end the cursor is parked at rows_, so
    // more calls keep giving false: with 2 rows it goes 0, 1, 2, 2.
    cursor_ = cursor_ == SIZE_MAX ? 0 : cursor_ + 1;
    if (cursor_ >= rows_) {
        cursor_ = rows_;
        return false;
    }
    return true;
}

const ResultSet::Cell &ResultSet::cell(std::size_t row, std::size_t column) const
{
    if (row >= rows_ || column >= names_.size())
        throw Error("Result position out of range");
    // Cells lie row after row: with 3 columns, row 2, column 1 is at 2 * 3 + 1 = 7. That holds
    // only if each beginRow() is followed by exactly one addCell() or addNull() per column.
    return cells_[row * names_.size() + column];
}

bool ResultSet::isNull(std::size_t row, std::size_t column) const
{
    return cell(row, column).length == kNullLength;
}

// The view points into the result's own chunks and must not outlive it. NULL and an empty string
// both come back as an empty view; isNull() tells them apart.
std::string_view ResultSet::view(std::size_t row, std::size_t column) const
{
    const Cell &c = cell(row, column);
    if (c.length == kNullLength)
        return {};
    return std::string_view(chunks_[c.chunk]).substr(c.offset, c.length);
}

std::int64_t ResultSet::toInt(std::size_t row, std::size_t column) const
{
    const auto v = trim(view(row, column));
    std::int64_t out = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), out);
    if (r.ec == std::errc() && r.ptr == v.data() + v.size())
        return out;
    // "12.00" from a decimal column, or a number in a text column
    return static_cast<std::int64_t>(toDouble(row, column));
}

double ResultSet::toDouble(std::size_t row, std::size_t column) const
{
    const auto v = trim(view(row, column));
    double out = 0;
    // The outcome is not examined: out stays 0 when nothing can be read, and text after the number
    // is ignored, so "7 ks" gives 7.
    std::from_chars(v.data(), v.data() + v.size(), out);
    return out;
}

std::optional<DateTime> ResultSet::toDateTime(std::size_t row, std::size_t column) const
{
    if (isNull(row, column))
        return std::nullopt;
    return DateTime::parse(view(row, column));
}

void ResultSet::addColumn(std::string name, ColumnKind kind)
{
    names_.push_back(std::move(name));
    kinds_.push_back(kind);
}

void ResultSet::reserveRows(std::size_t rows)
{
    // The columns must have been added before, as their number is a factor here.
    cells_.reserve(rows * names_.size());
}

void ResultSet::beginRow()
{
    ++rows_;
}

void ResultSet::addCell(std::string_view value)
{
    if (value.size() >= kNullLength)
        throw Error("Value too large for a result cell");
    // A chunk is filled only up to its reserved capacity, so append() does not move the bytes
    // already in it. A value of 300000 bytes does not fit the usual 262144 and gets a new chunk
    // reserved to its own size.
    if (chunks_.empty() || chunks_.back().size() + value.size() > chunks_.back().capacity()) {
        chunks_.emplace_back();
        chunks_.back().reserve(std::max(kChunkSize, value.size()));
    }
    auto &chunk = chunks_.back();
    cells_.push_back(Cell{static_cast<std::uint32_t>(chunks_.size() - 1), static_cast<std::uint32_t>(chunk.size()),
                          static_cast<std::uint32_t>(value.size())});
    chunk.append(value);
}

void ResultSet::addNull()
{
    cells_.push_back(Cell{0, 0, kNullLength});
}

// -------------------------------------------------------------- Connection

bool Error::isConnectionLost() const noexcept
{
    // failed(), reopen(), firstValue() and tryNextNode() all branch on this list. A code added
    // here makes failed() drop the handle and lets openAnyNode() go on to the next server.
    switch (code_) {
    case 2002:  // cannot connect (socket)
    case 2003:  // cannot connect (host)
    case 2005:  // unknown host
    case 2006:  // server has gone away
    case 2013:  // lost connection during a statement
    case 2055:  // lost connection, with the system's reason
    case 5013:  // read error on the network
    case 5014:  // write error on the network
    case 1053:  // server shutdown in progress
    case 1927:  // the session was killed
        return true;
    default: return false;
    }
}

namespace {

// A connection that waited this long since its last call is checked before
// its next statement: a server restarted meanwhile then costs no error.
constexpr std::chrono::seconds kIdleCheck{2};
// After an opening that waited in vain the next statements fail at once for
// this long, so that one action does not wait for the server per statement.
constexpr std::chrono::seconds kReopenPause{3};
// A Galera node that is not synced with the cluster (the server's own code
// for it: "WSREP has not yet prepared node for application use").
constexpr unsigned kNodeNotReady = 1047;

std::string codeSuffix(const Error &e)
{
    return " (chyba " + std::to_string(e.code()) + ")";
}

const char *const kTransactionCutShort =
    "Spojení s databázovým serverem bylo přerušeno uprostřed transakce; server ji zrušil celou, nic z ní "
    "nebylo uloženo.";

// The session's TLS, checked once more after the handshake: a client
// library that was asked for TLS and still connected in clear must not be
// believed.
void requireEncrypted(MYSQL *m, const ServerAddress &at)
{
    const char *cipher = mysql_get_ssl_cipher(m);
    if (!cipher || !*cipher)
        throw Error("Databázový server " + at.toString() +
                        " nenabízí šifrované spojení (TLS), které nastavení SSL=1 vyžaduje; bez šifrování se "
                        "nepřipojím.",
                    Error::kTlsRefused);
}

Error tlsRefused(const Error &e, const ServerAddress &at)
{
    return Error("Šifrované spojení (TLS) s databázovým serverem " + at.toString() +
                     " se nepodařilo navázat: server ho nenabízí, nebo jeho certifikát nevydala certifikační autorita "
                     "ze souboru SSLCA, nebo nezní na jméno \"" +
                     at.host + "\". Bez ověřeného šifrování se nepřipojím. (" + e.what() + ")",
                 Error::kTlsRefused);
}

void requireReadable(const std::string &file, const char *key)
{
    // connect() passes an empty name when TLS is off, and a file that is not set is empty as well.
    // Opening the others here reports a wrong path with the name of its setting before any server
    // is contacted.
    if (file.empty())
        return;
    std::FILE *f = std::fopen(file.c_str(), "rb");
    if (!f)
        throw Error(std::string("Soubor \"") + file + "\" (" + key + ") nelze přečíst: " + std::strerror(errno) + ".");
    std::fclose(f);
}

// The first value of a statement's answer; nothing when the server refuses
// the statement itself (one that does not know the variable).
std::optional<std::string> firstValue(MYSQL *m, std::string_view sql)
{
    if (mysql_real_query(m, sql.data(), sql.size()) != 0) {
        const Error e = clientError(m);
        if (e.isConnectionLost())
            throw e;
        return std::nullopt;
    }
    std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> res(mysql_store_result(m), &mysql_free_result);
    if (!res)
        return std::nullopt;
    MYSQL_ROW row = mysql_fetch_row(res.get());
    if (!row || mysql_num_fields(res.get()) == 0)
        return std::string();
    // The last column holds the value in both kinds of answer: "select" gives one column, index 0,
    // while "show status" gives a name and a value, so index 1.
    const unsigned column = mysql_num_fields(res.get()) - 1;
    return row[column] ? std::string(row[column]) : std::string();
}

// A Galera node outside the cluster's primary part takes logins but refuses
// every statement: with other nodes to go to it counts as unreachable. Reads
// on a node wait for what the cluster committed before them, so a commit made
// through a node that died is seen when it is looked up here.
void checkClusterNode(MYSQL *m, const ServerAddress &at)
{
    const auto wsrepOn = firstValue(m, "select @@global.wsrep_on");
    // No value means the server does not know the variable, so it is not a Galera node and needs
    // no further check.
    if (!wsrepOn || (*wsrepOn != "1" && *wsrepOn != "ON"))
        return;
    const auto ready = firstValue(m, "show status like 'wsrep_ready'");
    if (ready && *ready != "ON")
        throw Error("Uzel clusteru " + at.toString() + " není připraven k práci (wsrep_ready " + *ready + ").",
                    kNodeNotReady);
    static constexpr std::string_view causal = "set session wsrep_sync_wait = 1";
    if (mysql_real_query(m, causal.data(), causal.size()) != 0)
        throw clientError(m);
}

// Returns a connected handle that the caller owns and must close; when the opening fails, the
// handle is closed here. The options have to be set before mysql_real_connect(), which is where
// they take effect.
MYSQL *openHandle(const ConnectOptions &o, const ServerAddress &at)
{
    // Without a limit the client library waits for a silent server for ever.
    if (o.connectTimeoutSeconds == 0 || o.readTimeoutSeconds == 0 || o.writeTimeoutSeconds == 0)
        throw Error("Database time-outs must be at least one second");
    MYSQL *m = mysql_init(nullptr);
    if (!m)
        throw Error("Out of memory for a database connection");
    const unsigned timeout = o.connectTimeoutSeconds;
    mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    const unsigned readTimeout = o.readTimeoutSeconds;
    mysql_optionsv(m, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
    const unsigned writeTimeout = o.writeTimeoutSeconds;
    mysql_optionsv(m, MYSQL_OPT_WRITE_TIMEOUT, &writeTimeout);
    mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // Compression trades processor time for bandwidth; over the loopback
    // there is no bandwidth to save (a million-line list takes twice as long).
    const bool local = at.host.empty() || at.host == "localhost" || at.host == "127.0.0.1" || at.host == "::1" ||
                       at.host.starts_with("127.");
    if (o.compress && !local)
        mysql_optionsv(m, MYSQL_OPT_COMPRESS, nullptr);
    const unsigned localInfile = o.localInfile ? 1 : 0;
    mysql_optionsv(m, MYSQL_OPT_LOCAL_INFILE, &localInfile);
    // The configured port must be honoured even for "localhost" (the client
    // library would take its default socket otherwise); a socket is used
    // only when one is named.
    // only when one is named. TLS goes over TCP, where its name is checked.
    const bool viaSocket = !o.tls && !o.unixSocket.empty() && (at.host.empty() || at.host == "localhost");
    if (!viaSocket) {
        const unsigned protocol = MYSQL_PROTOCOL_TCP;
        mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &protocol);
    }
    if (o.tls) {
        // Enforced: a server without TLS fails the handshake instead of
        // being talked to in clear; verified: the certificate must come
        // from the CA and be made out to the host name connected to.
        const my_bool on = 1;
        mysql_optionsv(m, MYSQL_OPT_SSL_ENFORCE, &on);
        mysql_optionsv(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
        if (!o.tlsCaFile.empty())
            mysql_optionsv(m, MYSQL_OPT_SSL_CA, o.tlsCaFile.c_str());
        if (!o.tlsCertFile.empty())
            mysql_optionsv(m, MYSQL_OPT_SSL_CERT, o.tlsCertFile.c_str());
        if (!o.tlsKeyFile.empty())
            mysql_optionsv(m, MYSQL_OPT_SSL_KEY, o.tlsKeyFile.c_str());
    }
    const Clock::time_point started = Clock::now();
    // A refusal by the server, the TLS check and the cluster check all leave through the one catch
    // below, which frees m before the exception goes on.
    try {
        if (!mysql_real_connect(m, at.host.c_str(), o.user.c_str(), o.password.c_str(),
                                o.database.empty() ? nullptr : o.database.c_str(), at.port,
                                viaSocket ? o.unixSocket.c_str() : nullptr, 0)) {
            const Error e = clientError(m, "cannot connect to the database server");
            if (o.tls && e.isTlsRefused())
                throw tlsRefused(e, at);
            // During the opening the connect limit stands in for both the read and the write
            // limit, so the message names that number of seconds.
            throw explainTimeout(e, started, timeout, timeout);
        }
        if (o.tls)
            requireEncrypted(m, at);
        // Without fallbacks there is no other server to turn to, so the check is left out and the
        // node is taken as it is.
        if (!o.fallbacks.empty())
            checkClusterNode(m, at);
    } catch (...) {
        mysql_close(m);
        throw;
    }
    return m;
}

// Worth trying the next node for: this one is away, not answering or not
// part of the cluster. A refused login or certificate is not.
bool tryNextNode(const Error &e)
{
    return e.isConnectionLost() || e.code() == kNodeNotReady;
}

}  // namespace

Connection::Connection() = default;

Connection::~Connection()
{
    close();
}

// Assignment starts with close(), so handle_ must already be null in the new object, or a stray
// pointer would be freed.
Connection::Connection(Connection &&other) noexcept
{
    *this = std::move(other);
}

Connection &Connection::operator=(Connection &&other) noexcept
{
    if (this != &other) {
        close();
        // The source is left with no handle and not marked lost: its destructor closes nothing,
        // and a statement sent on it fails as not connected.
        handle_ = std::exchange(other.handle_, nullptr);
        readTimeoutSeconds_ = other.readTimeoutSeconds_;
        writeTimeoutSeconds_ = other.writeTimeoutSeconds_;
        options_ = std::move(other.options_);
        sessionSetup_ = std::move(other.sessionSetup_);
        waiter_ = std::move(other.waiter_);
        server_ = std::move(other.server_);
        serverIndex_ = other.serverIndex_;
        serverChanged_ = std::move(other.serverChanged_);
        lost_ = std::exchange(other.lost_, false);
        lostTransaction_ = std::exchange(other.lostTransaction_, false);
        lastUsed_ = other.lastUsed_;
        nextAttempt_ = other.nextAttempt_;
    }
    return *this;
}

// Runs a blocking library call, through waiter_ if one is set. The lambda handed to waiter_ refers
// to locals of this function, so waiter_ must not return before the lambda has finished. An
// exception is kept in error and thrown again here instead of passing through waiter_.
template <typename F>
auto Connection::waitFor(F &&call) const -> decltype(call())
{
    using Result = decltype(call());
    // The destructor sets lastUsed_ on a normal return and on an exception alike; live() measures
    // the idle time from it.
    struct Touch {
        TimePoint &used;
        ~Touch() { used = Clock::now(); }
    } touch{lastUsed_};
    if (!waiter_)
        return call();
    std::exception_ptr error;
    if constexpr (std::is_void_v<Result>) {
        waiter_([&] {
            try {
                call();
            } catch (...) {
                error = std::current_exception();
            }
        });
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<Result> result;
        waiter_([&] {
            try {
                result.emplace(call());
            } catch (...) {
                error = std::current_exception();
            }
        });
        if (error)
            std::rethrow_exception(error);
        // Without this test a waiter_ that returned without running the call would lead to reading
        // an empty optional.
        if (!result)
            throw Error("The database call was not run");
        return std::move(*result);
    }
}

// options_ is stored only once the opening has succeeded. As close() has cleared lost_, a failed
// connect leaves the object plainly not connected, and later statements do not try to reopen it.
void Connection::connect(const ConnectOptions &o)
{
    close();
    requireReadable(o.tls ? o.tlsCaFile : std::string(), "SSLCA");
    requireReadable(o.tls ? o.tlsCertFile : std::string(), "SSLCert");
    requireReadable(o.tls ? o.tlsKeyFile : std::string(), "SSLKey");
    // A new connect begins at the configured host, not at the server where the previous connection
    // ended.
    serverIndex_ = 0;
    handle_ = waitFor([&] { return openAnyNode(o); });
    options_ = o;
    readTimeoutSeconds_ = o.readTimeoutSeconds;
    writeTimeoutSeconds_ = o.writeTimeoutSeconds;
    noteServer(serverIndex_, true);
}

// Returns the first handle that opens, and only then changes serverIndex_. With a host, two
// fallbacks and serverIndex_ 1 the order is 1, 2, 0. An error that tryNextNode() does not accept
// ends the search at once.
MYSQL *Connection::openAnyNode(const ConnectOptions &o)
{
    std::vector<ServerAddress> nodes{ServerAddress{o.host, o.port}};
    nodes.insert(nodes.end(), o.fallbacks.begin(), o.fallbacks.end());
    const std::size_t first = serverIndex_ < nodes.size() ? serverIndex_ : 0;
    std::optional<Error> firstError;
    std::string tried;
    // The node in use first (a restarted server is back at once), then the
    // ones after it in the configured order, round to the start.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const std::size_t index = (first + i) % nodes.size();
        try {
            MYSQL *m = openHandle(o, nodes[index]);
            serverIndex_ = index;
            return m;
        } catch (const Error &e) {
            if (nodes.size() == 1)
                throw;
            if (!tryNextNode(e))
                throw;
            if (!firstError)
                firstError = e;
            tried += (tried.empty() ? "" : ", ") + nodes[index].toString();
        }
    }
    // The first failure speaks for all of them; keeping its code lets isConnectionLost() answer as
    // it would for that node alone.
    throw Error(std::string(firstError->what()) + " [nedostupné servery: " + tried + "]", firstError->code());
}

// The list must be built in the same order as in openAnyNode(), or index would name another
// server. At connect the comparison is with the configured host, so serverChanged_ also hears of a
// first opening that ended on a fallback.
void Connection::noteServer(std::size_t index, bool atConnect)
{
    std::vector<ServerAddress> nodes{ServerAddress{options_.host, options_.port}};
    nodes.insert(nodes.end(), options_.fallbacks.begin(), options_.fallbacks.end());
    const ServerAddress before = atConnect ? nodes.front() : server_;
    server_ = nodes.at(index);
    if (!(before == server_) && serverChanged_)
        serverChanged_(before, server_);
}

void Connection::close()
{
    if (handle_) {
        mysql_close(handle_);
        handle_ = nullptr;
    }
    // With both flags cleared live() refuses statements instead of reopening, which sets a
    // deliberate close apart from a loss.
    lost_ = false;
    lostTransaction_ = false;
}

// The statements are kept for reopen(), which repeats them in each new session. On an open
// connection they also run now. connect() does not run them, so the first session gets them only
// from a call made after it.
void Connection::setSessionSetup(std::vector<std::string> statements)
{
    sessionSetup_ = std::move(statements);
    if (isOpen())
        for (const std::string &statement : sessionSetup_)
            execute(statement);
}

// Through execute() a failure here would reach failed() and from there start another reopen()
// inside the one still running.
void Connection::runSessionSetup()
{
    // Straight to the server: these belong to the opening, which is not over.
    for (const std::string &statement : sessionSetup_)
        waitFor([&] { runStatement(statement, {}, nullptr); });
}

// The status must be read before mysql_close() frees the handle. If it shows an open transaction,
// lostTransaction_ makes live() refuse statements until the flag is cleared.
void Connection::markLost() noexcept
{
    unsigned status = 0;
    lostTransaction_ = handle_ && !mariadb_get_infov(handle_, MARIADB_CONNECTION_SERVER_STATUS, &status) &&
                       (status & SERVER_STATUS_IN_TRANS) != 0;
    if (handle_)
        mysql_close(handle_);
    handle_ = nullptr;
    lost_ = true;
}

// Turns an error into the one to throw and brings the connection's state into line. An error that
// is not a loss leaves the handle alone. After a loss the handle is closed, and replaced through
// reopen() unless the server timed out or a transaction was open. The statement counts as failed
// even when the new handle works, so callers look at handle_ or lost_ to learn how things stand.
Error Connection::failed(const Error &reported, TimePoint started)
{
    // Over TLS the client library reports a connection the server closed as
    // a TLS error; on an open session it means what 2013 means.
    const Error e = reported.isTlsRefused() ? Error(reported.what(), Error::kServerLost) : reported;
    if (!e.isConnectionLost())
        return explainTimeout(e, started, readTimeoutSeconds_, writeTimeoutSeconds_);
    markLost();
    // The client library's own text is English and says less than this.
    const double waited = std::chrono::duration<double>(Clock::now() - started).count() + 0.25;
    if (e.code() == 2006 || e.code() == Error::kServerLost) {
        // With the quarter second added above, 29.9 s against a limit of 30 s counts as 30.15 and
        // is reported as a time-out. No reopening follows, so one call does not wait for a silent
        // server twice.
        const unsigned limit = waited >= readTimeoutSeconds_ ? readTimeoutSeconds_ : writeTimeoutSeconds_;
        if (waited >= limit)
            return Error("Databázový server neodpověděl do " + std::to_string(limit) +
                             " s, spojení s ním bylo přerušeno" + codeSuffix(e) + ".",
                         e.code());
    }
    // The session is not reopened here: the remaining statements of the transaction would then run
    // outside it, on a new session. The flag stays set for live() to see.
    if (lostTransaction_)
        return Error(std::string(kTransactionCutShort), e.code());
    // Asked again at once, the server tells whether it is still away; the
    // statement itself is not sent again, its outcome is not known.
    try {
        reopen();
    } catch (const Error &away) {
        return away;
    }
    return Error("Spojení s databázovým serverem bylo přerušeno" + codeSuffix(e) + " a je znovu navázáno.", e.code());
}

// Opens a session from options_ and repeats the session setup. lost_ is cleared only after both
// have succeeded, so after a failure the next live() tries again.
void Connection::reopen()
{
    // The pause begins only after an attempt that took a second or more. When one has failed after
    // 10 s, calls within the next 3 s end here without touching the network.
    if (Clock::now() < nextAttempt_)
        throw Error("Databázový server není dostupný, spojení s ním se nepodařilo obnovit. Zkuste to znovu za "
                    "chvíli.",
                    Error::kServerLost);
    const Clock::time_point started = Clock::now();
    try {
        handle_ = waitFor([&] { return openAnyNode(options_); });
        runSessionSetup();
    } catch (const Error &e) {
        // The opening may have worked and the setup failed. Such a half-prepared session must not
        // stay in handle_, where live() would take it for a good one.
        if (handle_)
            mysql_close(handle_);
        handle_ = nullptr;
        // A server that refuses at once costs nothing to ask again.
        if (Clock::now() - started >= std::chrono::seconds(1))
            nextAttempt_ = Clock::now() + kReopenPause;
        // The test below relies on the opening words of explainTimeout(), so the two texts must
        // change together. Cutting at " (" drops the library's own words: "... do 10 s (Lost
        // connection)" leaves "... do 10 s".
        const std::string what = e.what();
        if (what.starts_with("Databázový server neodpověděl"))
            throw Error(what.substr(0, what.find(" (")) + ", spojení s ním se nepodařilo obnovit" + codeSuffix(e) + ".",
                        e.code() ? e.code() : Error::kServerLost);
        if (e.isConnectionLost() || e.code() == 0)
            throw Error("Databázový server není dostupný, spojení s ním se nepodařilo obnovit" + codeSuffix(e) + ".",
                        e.code() ? e.code() : Error::kServerLost);
        throw Error("Spojení s databázovým serverem se nepodařilo obnovit: " + what, e.code());
    }
    lost_ = false;
    noteServer(serverIndex_, false);
}

// Gives a handle for the next statement, reopening or pinging first where needed. It may be a new
// handle, so a pointer kept from before this call must not be used after it.
MYSQL *Connection::live()
{
    if (lostTransaction_)
        throw Error(kTransactionCutShort, Error::kServerLost);
    if (!handle_) {
        // lost_ separates a broken connection, which is opened again, from one that was never made
        // or was closed on purpose.
        if (!lost_)
            throw Error("Not connected to the database");
        reopen();
        return handle_;
    }
    // A ping costs a round trip, so it is left out between statements in quick succession: 1.5 s
    // after the last call the statement goes out directly, after 2 s the ping comes first.
    if (Clock::now() - lastUsed_ >= kIdleCheck) {
        const Clock::time_point started = Clock::now();
        try {
            waitFor([&] {
                if (mysql_ping(handle_) != 0)
                    throw clientError(handle_);
            });
        } catch (const Error &e) {
            // Opened again at once unless the server is silent or a
            // transaction was cut short; then the statement goes on.
            const Error why = failed(e, started);
            if (!handle_)
                throw why;
        }
    }
    return handle_;
}

// Serves calls that ask about the current session. Unlike live() it does not reopen, since a new
// session could not give the answer.
MYSQL *Connection::requireOpen() const
{
    if (!handle_)
        throw Error(lost_ ? "Spojení s databázovým serverem bylo přerušeno." : "Not connected to the database",
                    lost_ ? Error::kServerLost : 0);
    return handle_;
}

ResultSet Connection::query(std::string_view sql, std::span<const Param> params)
{
    return run(sql, params, nullptr);
}

std::uint64_t Connection::execute(std::string_view sql, std::span<const Param> params)
{
    // Stays 0 for a statement without parameters that returns rows, because runStatement() does
    // not write the counter then.
    std::uint64_t affected = 0;
    run(sql, params, &affected);
    return affected;
}

std::uint64_t Connection::lastInsertId() const
{
    // Asked of the server, so it means exactly what LAST_INSERT_ID() does;
    // a session opened again knows nothing of the insert before.
    MYSQL *m = requireOpen();
    static constexpr std::string_view sql = "select last_insert_id()";
    // Errors here are only reworded by explainTimeout(); this const method neither drops nor
    // reopens the handle.
    const Clock::time_point started = Clock::now();
    return waitFor([&] {
        if (mysql_real_query(m, sql.data(), sql.size()) != 0)
            throw explainTimeout(clientError(m), started, readTimeoutSeconds_, writeTimeoutSeconds_);
        std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> res(mysql_store_result(m), &mysql_free_result);
        if (!res)
            throw explainTimeout(clientError(m), started, readTimeoutSeconds_, writeTimeoutSeconds_);
        MYSQL_ROW row = mysql_fetch_row(res.get());
        std::uint64_t id = 0;
        if (row && row[0])
            std::from_chars(row[0], row[0] + std::strlen(row[0]), id);
        return id;
    });
}

// After a plain loss inTransaction() gives false and execute() opens the session again. After a
// transaction was cut short inTransaction() throws, so rollback() must come first.
void Connection::beginTransaction()
{
    // A second begin would commit the first transaction silently.
    if (inTransaction())
        throw Error("A transaction is already open on this connection");
    execute("start transaction");
}

void Connection::commit()
{
    // If the transaction was cut off before this point, live() throws and the flag stays set, so
    // the caller still has to call rollback().
    MYSQL *m = live();
    const Clock::time_point started = Clock::now();
    try {
        waitFor([&] {
            if (mysql_commit(m))
                throw clientError(m);
        });
    } catch (const Error &e) {
        Error error = failed(e, started);
        // Not lost means that the server answered with an error, or that no transaction was open
        // and the session has been reopened. The doubt about the outcome added below does not
        // apply then.
        if (!lost_)
            throw error;
        // Whether the server stored the transaction before the connection
        // broke is not known here; either way it is over.
        lostTransaction_ = false;
        throw Error(std::string(error.what()) + " Není jisté, zda server transakci uložil.", error.code());
    }
}

void Connection::rollback()
{
    // A server that lost the session has rolled its transaction back.
    if (lost_) {
        // Nothing is sent. With the flag cleared, the next statement can reopen the session
        // through live().
        lostTransaction_ = false;
        return;
    }
    MYSQL *m = requireOpen();
    const Clock::time_point started = Clock::now();
    try {
        waitFor([&] {
            if (mysql_rollback(m))
                throw clientError(m);
        });
    } catch (const Error &e) {
        Error error = failed(e, started);
        // Once the connection is gone there is nothing left to roll back, so later statements need
        // not be refused.
        lostTransaction_ = false;
        throw error;
    }
}

bool Connection::inTransaction() const
{
    if (lostTransaction_)
        throw Error(kTransactionCutShort, Error::kServerLost);
    if (lost_)
        return false;
    // The client library keeps this status from the server's replies, so no statement is sent to
    // learn it.
    unsigned status = 0;
    if (mariadb_get_infov(requireOpen(), MARIADB_CONNECTION_SERVER_STATUS, &status))
        throw Error("Cannot read the state of the database connection");
    return (status & SERVER_STATUS_IN_TRANS) != 0;
}

namespace {

// Rows come from the network as they are fetched, so nothing else may be sent on m before the last
// one is taken. If an exception leaves early, mysql_free_result() reads off the rest.
ResultSet readTextResult(MYSQL *m)
{
    ResultSet rs;
    std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> res(mysql_use_result(m), &mysql_free_result);
    if (!res) {
        // No result is normal for a statement without columns; where columns were announced it is
        // an error.
        if (mysql_field_count(m) != 0)
            throw clientError(m);
        return rs;
    }
    const unsigned n = mysql_num_fields(res.get());
    const MYSQL_FIELD *fields = mysql_fetch_fields(res.get());
    for (unsigned i = 0; i < n; ++i)
        rs.addColumn(fields[i].name, kindOf(fields[i]));
    while (MYSQL_ROW row = mysql_fetch_row(res.get())) {
        // The lengths belong to the row just fetched. They are needed because a value may contain
        // zero bytes.
        const unsigned long *lengths = mysql_fetch_lengths(res.get());
        rs.beginRow();
        for (unsigned i = 0; i < n; ++i) {
            if (row[i])
                rs.addCell(std::string_view(row[i], lengths[i]));
            else
                rs.addNull();
        }
    }
    // A null row means either the end or a failure. Without this test a list broken off halfway
    // would pass for a complete one.
    if (mysql_errno(m) != 0)
        throw clientError(m);
    return rs;
}

// Closes the statement on each way out of runStatement(), exceptions included. It must not be
// copied, or the statement would be closed twice.
struct StatementGuard {
    MYSQL_STMT *s;
    ~StatementGuard()
    {
        if (s)
            mysql_stmt_close(s);
    }
};

// The binds only point at the data: strings and numbers inside params, dates in times, sizes in
// lengths. The library reads them during mysql_stmt_execute(), so all of these must live unchanged
// until then.
void bindParams(MYSQL_STMT *s, std::span<const Param> params, std::vector<MYSQL_BIND> &binds,
                std::vector<MYSQL_TIME> &times, std::vector<unsigned long> &lengths)
{
    // Sized in full before the loop, which hands out pointers to elements; a vector growing later
    // would move them.
    binds.assign(params.size(), MYSQL_BIND{});
    times.assign(params.size(), MYSQL_TIME{});
    lengths.assign(params.size(), 0);
    for (std::size_t i = 0; i < params.size(); ++i) {
        MYSQL_BIND &b = binds[i];
        std::visit(
            [&](const auto &v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, Null>) {
                    b.buffer_type = MYSQL_TYPE_NULL;
                } else if constexpr (std::is_same_v<T, std::string>) {
                    b.buffer_type = MYSQL_TYPE_STRING;
                    b.buffer = const_cast<char *>(v.data());
                    lengths[i] = v.size();
                    b.buffer_length = v.size();
                    b.length = &lengths[i];
                } else if constexpr (std::is_same_v<T, std::int64_t>) {
                    b.buffer_type = MYSQL_TYPE_LONGLONG;
                    b.buffer = const_cast<std::int64_t *>(&v);
                } else if constexpr (std::is_same_v<T, double>) {
                    b.buffer_type = MYSQL_TYPE_DOUBLE;
                    b.buffer = const_cast<double *>(&v);
                } else {
                    MYSQL_TIME &t = times[i];
                    t.year = static_cast<unsigned>(v.year);
                    t.month = static_cast<unsigned>(v.month);
                    t.day = static_cast<unsigned>(v.day);
                    t.hour = static_cast<unsigned>(v.hour);
                    t.minute = static_cast<unsigned>(v.minute);
                    t.second = static_cast<unsigned>(v.second);
                    t.time_type = v.dateOnly ? MYSQL_TIMESTAMP_DATE : MYSQL_TIMESTAMP_DATETIME;
                    b.buffer_type = v.dateOnly ? MYSQL_TYPE_DATE : MYSQL_TYPE_DATETIME;
                    b.buffer = &t;
                    b.buffer_length = sizeof t;
                }
            },
            params[i]);
    }
    if (mysql_stmt_bind_param(s, binds.data()))
        throw statementError(s);
}

ResultSet readStatementResult(MYSQL_STMT *s)
{
    ResultSet rs;
    std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> meta(mysql_stmt_result_metadata(s), &mysql_free_result);
    // No metadata means that the statement returns no rows, as with an update; the result is then
    // empty.
    if (!meta)
        return rs;
    const my_bool updateMax = 1;
    // Must be set before the result is stored. The library then works out max_length for each
    // column, and the text buffers below are sized from it.
    mysql_stmt_attr_set(s, STMT_ATTR_UPDATE_MAX_LENGTH, &updateMax);
    if (mysql_stmt_store_result(s))
        throw statementError(s);

    const unsigned n = mysql_num_fields(meta.get());
    const MYSQL_FIELD *fields = mysql_fetch_fields(meta.get());
    // The binds will hold addresses of elements in the vectors that follow, so none of those may
    // change its size once the binding is done.
    std::vector<MYSQL_BIND> binds(n, MYSQL_BIND{});
    std::vector<unsigned long> lengths(n, 0);
    std::vector<my_bool> nulls(n, 0);
    std::vector<std::int64_t> ints(n, 0);
    std::vector<double> doubles(n, 0);
    std::vector<MYSQL_TIME> times(n, MYSQL_TIME{});
    std::vector<std::string> buffers(n);
    std::vector<ColumnKind> kinds(n);
    for (unsigned i = 0; i < n; ++i) {
        kinds[i] = kindOf(fields[i]);
        rs.addColumn(fields[i].name, kinds[i]);
        MYSQL_BIND &b = binds[i];
        b.is_null = &nulls[i];
        b.length = &lengths[i];
        switch (kinds[i]) {
        case ColumnKind::Integer:
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = &ints[i];
            // Unsigned values share the signed buffer: 18446744073709551615 is held as the bits of
            // -1 and cast back when the row is written out.
            b.is_unsigned = (fields[i].flags & UNSIGNED_FLAG) ? 1 : 0;
            break;
        case ColumnKind::Number:
            b.buffer_type = MYSQL_TYPE_DOUBLE;
            b.buffer = &doubles[i];
            break;
        case ColumnKind::Date:
        case ColumnKind::DateTime:
        case ColumnKind::Time:
            b.buffer_type = kinds[i] == ColumnKind::Date   ? MYSQL_TYPE_DATE
                            : kinds[i] == ColumnKind::Time ? MYSQL_TYPE_TIME
                                                           : MYSQL_TYPE_DATETIME;
            b.buffer = &times[i];
            b.buffer_length = sizeof(MYSQL_TIME);
            break;
        default:
            // A longest value of 10 bytes gives a buffer of 11, and a column with only empty
            // values one of 2, so data() always has room behind it.
            buffers[i].resize(std::max<unsigned long>(fields[i].max_length, 1) + 1);
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = buffers[i].data();
            b.buffer_length = buffers[i].size();
            break;
        }
    }
    if (mysql_stmt_bind_result(s, binds.data()))
        throw statementError(s);
    rs.reserveRows(static_cast<std::size_t>(mysql_stmt_num_rows(s)));

    char number[64];
    for (;;) {
        const int rc = mysql_stmt_fetch(s);
        // Codes other than the two tested here bring a row, also when a value in it was truncated.
        if (rc == MYSQL_NO_DATA)
            break;
        if (rc == 1)
            throw statementError(s);
        rs.beginRow();
        for (unsigned i = 0; i < n; ++i) {
            if (nulls[i]) {
                rs.addNull();
                continue;
            }
            switch (kinds[i]) {
            case ColumnKind::Integer: {
                const auto r = binds[i].is_unsigned
                                   ? std::to_chars(number, number + sizeof number, static_cast<std::uint64_t>(ints[i]))
                                   : std::to_chars(number, number + sizeof number, ints[i]);
                rs.addCell(std::string_view(number, static_cast<std::size_t>(r.ptr - number)));
                break;
            }
            case ColumnKind::Number: {
                const auto r = std::to_chars(number, number + sizeof number, doubles[i]);
                rs.addCell(std::string_view(number, static_cast<std::size_t>(r.ptr - number)));
                break;
            }
            case ColumnKind::Date:
            case ColumnKind::DateTime:
            case ColumnKind::Time: rs.addCell(formatTime(times[i], kinds[i])); break;
            default:
                // lengths holds the full size of the value, which exceeds the buffer if the value
                // was cut; min() keeps the read inside the buffer.
                rs.addCell(std::string_view(buffers[i].data(), std::min<std::size_t>(lengths[i], buffers[i].size())));
                break;
            }
        }
    }
    return rs;
}

}  // namespace

ResultSet Connection::run(std::string_view sql, std::span<const Param> params, std::uint64_t *affected)
{
    // Stands outside the try block because live() has already handled its own failures, and
    // failed() would treat them a second time. The clock starts afterwards, so time spent
    // reopening does not count as waiting for the statement.
    live();
    const Clock::time_point started = Clock::now();
    try {
        return waitFor([&] { return runStatement(sql, params, affected); });
    } catch (const Error &e) {
        throw failed(e, started);
    }
}

// Sends sql on handle_ as it stands; checking and recovery are left to the callers. Without
// parameters the text goes out directly. With them a prepared statement is used, so the values do
// not become part of the SQL text.
ResultSet Connection::runStatement(std::string_view sql, std::span<const Param> params, std::uint64_t *affected)
{
    MYSQL *m = handle_;
    if (params.empty()) {
        if (mysql_real_query(m, sql.data(), sql.size()) != 0)
            throw clientError(m);
        if (mysql_field_count(m) == 0) {
            if (affected)
                *affected = mysql_affected_rows(m);
            return {};
        }
        return readTextResult(m);
    }

    StatementGuard guard{mysql_stmt_init(m)};
    if (!guard.s)
        throw clientError(m, "cannot create a statement");
    if (mysql_stmt_prepare(guard.s, sql.data(), sql.size()))
        throw statementError(guard.s);
    const unsigned long expected = mysql_stmt_param_count(guard.s);
    // The library reads as many binds as the statement has markers, so a shorter list would make
    // it read past the end.
    if (expected != params.size())
        throw Error("Statement expects " + std::to_string(expected) + " parameters, " + std::to_string(params.size()) +
                    " given");
    std::vector<MYSQL_BIND> binds;
    std::vector<MYSQL_TIME> times;
    std::vector<unsigned long> lengths;
    bindParams(guard.s, params, binds, times, lengths);
    if (mysql_stmt_execute(guard.s))
        throw statementError(guard.s);
    if (affected)
        *affected = mysql_stmt_affected_rows(guard.s);
    return readStatementResult(guard.s);
}

// Parameters are dealt out in order: statements with 2 and 1 markers take numbers 0 to 1 and then
// 2. The counts are checked while the script runs, so statements ahead of a mismatch have already
// been executed.
void Connection::executeScript(std::string_view script, std::span<const Param> params)
{
    std::size_t used = 0;
    for (const std::string &statement : splitScript(script)) {
        const std::size_t count = countPlaceholders(statement);
        if (used + count > params.size())
            throw Error("Script has more parameter markers than parameters");
        execute(statement, params.subspan(used, count));
        used += count;
    }
    if (used != params.size())
        throw Error("Script has fewer parameter markers than parameters");
}

// ----------------------------------------------------------------- helpers

std::vector<std::string> splitScript(std::string_view script)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    // Takes the trimmed text from start to end, then moves start past the semicolon. Empty pieces
    // are dropped, so "a;;b" gives "a" and "b".
    auto flush = [&](std::size_t end) {
        const auto part = trim(script.substr(start, end - start));
        if (!part.empty())
            out.emplace_back(part);
        start = end + 1;
    };
    scanCode(script, [&](std::size_t i) {
        if (script[i] == ';')
            flush(i);
    });
    if (start < script.size())
        flush(script.size());
    // A piece made only of comments is not a statement.
    std::erase_if(out, [](const std::string &s) {
        // scanCode() does not report comments, so a single reported character other than white
        // space proves that the piece holds a statement.
        bool code = false;
        scanCode(s, [&](std::size_t i) { code = code || !std::isspace(static_cast<unsigned char>(s[i])); });
        return !code;
    });
    return out;
}

std::size_t countPlaceholders(std::string_view statement)
{
    std::size_t n = 0;
    // Question marks inside quotes or comments do not count: "select '?', ?" gives 1.
    scanCode(statement, [&](std::size_t i) { n += statement[i] == '?'; });
    return n;
}

bool isValidIdentifier(std::string_view name)
{
    // Plain ranges are used because the answer of isalpha() depends on the locale.
    return !name.empty() && name.size() <= 60 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

std::string quoteIdentifier(std::string_view name)
{
    if (!isValidIdentifier(name))
        throw Error("Neplatný název tabulky \"" + std::string(name) +
                    "\": povolena jsou jen písmena bez diakritiky, číslice a podtržítko (nejvýše 60 znaků).");
    // Nothing needs escaping between the backticks, as isValidIdentifier() lets no backtick
    // through.
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted += '`';
    quoted += name;
    quoted += '`';
    return quoted;
}

std::string ServerAddress::toString() const
{
    // A colon in the host means IPv6, and brackets keep the port apart: "::1" with 3306 gives
    // "[::1]:3306", a form that parseServerList() reads back.
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

// Entries are separated by commas and empty ones are skipped; the first malformed one throws. With
// a default port of 3306, "db1:3307, db2" gives db1 at 3307 and db2 at 3306.
std::vector<ServerAddress> parseServerList(std::string_view text, unsigned defaultPort)
{
    std::vector<ServerAddress> list;
    std::size_t start = 0;
    // After the last entry start is text.size() + 1, which ends the loop. Equality still gives one
    // round, for the empty entry after a trailing comma.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        std::string_view entry = text.substr(start, comma - start);
        start = comma + 1;
        while (!entry.empty() && std::isspace(static_cast<unsigned char>(entry.front())))
            entry.remove_prefix(1);
        while (!entry.empty() && std::isspace(static_cast<unsigned char>(entry.back())))
            entry.remove_suffix(1);
        if (entry.empty())
            continue;
        const auto bad = [&] {
            return Error("Server \"" + std::string(entry) + "\" nelze přečíst (čekám host:port).");
        };
        ServerAddress a;
        std::string_view port;
        if (entry.front() == '[') {
            const std::size_t close = entry.find(']');
            if (close == std::string_view::npos)
                throw bad();
            // In "[::1]:3307" the bracket closes at index 4, so the host is the 3 characters "::1"
            // and the rest is ":3307".
            a.host = std::string(entry.substr(1, close - 1));
            const std::string_view rest = entry.substr(close + 1);
            if (!rest.empty()) {
                if (rest.front() != ':')
                    throw bad();
                port = rest.substr(1);
            }
        } else {
            const std::size_t colon = entry.rfind(':');
            if (colon != std::string_view::npos && entry.find(':') != colon)
                throw bad();  // an IPv6 address without brackets
            a.host = std::string(entry.substr(0, colon));
            if (colon != std::string_view::npos)
                port = entry.substr(colon + 1);
        }
        a.port = defaultPort;
        // The second test catches "db1:", where a port was announced but not given: from_chars()
        // fails on the empty text, so the entry is refused instead of getting the default. Ports 0
        // and 65536 are refused as well.
        if (!port.empty() || entry.back() == ':') {
            unsigned value = 0;
            const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
            if (ec != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535)
                throw bad();
            a.port = value;
        }
        // A colon is allowed for IPv6 hosts taken out of brackets; a host without brackets has
        // already been cut at its only colon.
        const bool hostOk = !a.host.empty() && std::all_of(a.host.begin(), a.host.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' || c == ':';
        });
        if (!hostOk)
            throw bad();
        list.push_back(std::move(a));
    }
    return list;
}

}  // namespace db
