// Thin layer over MariaDB Connector/C shared by the cash register and the
// EET sender: one connection, statements with bound parameters, scripts,
// result sets read by column name.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

typedef struct st_mysql MYSQL;

namespace db {

// A failure reported by the client library or the server. what() is the
// server's message; code() its error number (0 for errors of this layer).
class Error : public std::runtime_error {
public:
    explicit Error(std::string message, unsigned code = 0);
    unsigned code() const noexcept { return code_; }

    // A deadlock, or a certification conflict on a Galera cluster, which the
    // server reports as one: the transaction was rolled back whole and may
    // be tried again.
    static constexpr unsigned kConflict = 1213;
    bool isConflict() const noexcept { return code_ == kConflict; }

    // The server went away, stopped answering, shut down or ended the
    // session, or could not be reached again: the connection is lost. It is
    // opened again at its next statement (Connection).
    static constexpr unsigned kServerLost = 2013;
    bool isConnectionLost() const noexcept;

    // TLS was asked for and could not be had: the server does not offer it,
    // or its certificate is not of the CA or not for its name. The client
    // library's own code for a failed TLS handshake.
    static constexpr unsigned kTlsRefused = 2026;
    bool isTlsRefused() const noexcept { return code_ == kTlsRefused; }

private:
    unsigned code_;
};

struct DateTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
    bool dateOnly = false;

    // "yyyy-mm-dd hh:mm:ss", or "yyyy-mm-dd" for a date.
    std::string toString() const;
    // Accepts "yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss" and "yyyy-mm-ddThh:mm:ss".
    static std::optional<DateTime> parse(std::string_view text);
    friend bool operator==(const DateTime &, const DateTime &) = default;
};

struct Null {
    friend bool operator==(Null, Null) { return true; }
};

// One bound parameter. Text is sent as UTF-8 bytes of the connection's
// character set; nothing of it ever becomes part of the SQL text.
using Param = std::variant<Null, std::string, std::int64_t, double, DateTime>;

inline Param text(std::string_view s)
{
    return Param{std::string(s)};
}
inline Param integer(std::int64_t v)
{
    return Param{v};
}
inline Param number(double v)
{
    return Param{v};
}
inline Param null()
{
    return Param{Null{}};
}

enum class ColumnKind { Text, Integer, Number, Decimal, Date, DateTime, Time, Blob, Other };

// A whole result held in memory. Cells live in one text arena, so a large
// result costs one allocation per few thousand cells rather than one each.
class ResultSet {
public:
    ResultSet() = default;

    std::size_t rowCount() const { return rows_; }
    std::size_t columnCount() const { return names_.size(); }
    const std::vector<std::string> &columnNames() const { return names_; }
    ColumnKind columnKind(std::size_t column) const { return kinds_.at(column); }

    // Column index by name, compared without regard to case as the server does.
    std::optional<std::size_t> findColumn(std::string_view name) const;
    std::size_t column(std::string_view name) const;  // throws db::Error when missing

    // Cursor over the rows: next() moves to the first row on its first call.
    bool next();
    void seek(std::size_t row) { cursor_ = row; }

    bool isNull(std::size_t row, std::size_t column) const;
    std::string_view view(std::size_t row, std::size_t column) const;  // empty for NULL
    std::string text(std::size_t row, std::size_t column) const { return std::string(view(row, column)); }
    std::int64_t toInt(std::size_t row, std::size_t column) const;  // 0 for NULL
    double toDouble(std::size_t row, std::size_t column) const;     // 0 for NULL
    std::optional<DateTime> toDateTime(std::size_t row, std::size_t column) const;

    // The same, for the current row and a column named.
    bool isNull(std::string_view name) const { return isNull(cursor_, column(name)); }
    std::string_view view(std::string_view name) const { return view(cursor_, column(name)); }
    std::string text(std::string_view name) const { return text(cursor_, column(name)); }
    std::int64_t toInt(std::string_view name) const { return toInt(cursor_, column(name)); }
    double toDouble(std::string_view name) const { return toDouble(cursor_, column(name)); }
    std::optional<DateTime> toDateTime(std::string_view name) const { return toDateTime(cursor_, column(name)); }

    // Building, used by the connection.
    void addColumn(std::string name, ColumnKind kind);
    // Room for this many rows of the columns added, when the count is known
    // before the rows come: the cells are then never moved as they grow.
    void reserveRows(std::size_t rows);
    void beginRow();
    void addCell(std::string_view value);
    void addNull();

private:
    struct Cell {
        std::uint32_t chunk;
        std::uint32_t offset;
        std::uint32_t length;  // UINT32_MAX marks NULL
    };
    const Cell &cell(std::size_t row, std::size_t column) const;

    std::vector<std::string> names_;
    std::vector<ColumnKind> kinds_;
    std::vector<std::string> chunks_;
    std::vector<Cell> cells_;
    std::size_t rows_ = 0;
    std::size_t cursor_ = SIZE_MAX;
};

struct ServerAddress {
    std::string host;
    unsigned port = 3306;
    std::string toString() const;  // "host:port"
    friend bool operator==(const ServerAddress &, const ServerAddress &) = default;
};

// "host:port, host:port, ..." (a host alone takes defaultPort; an IPv6
// address goes in brackets). Throws db::Error naming the entry it cannot read.
std::vector<ServerAddress> parseServerList(std::string_view text, unsigned defaultPort);

struct ConnectOptions {
    std::string host = "localhost";
    unsigned port = 3306;
    std::string user;
    std::string password;
    std::string database;
    std::string unixSocket;  // used when host is "localhost" and this is set
    bool compress = true;    // not used for a server on this machine, where it only costs time
    unsigned connectTimeoutSeconds = 10;
    // Longest wait for one read from or one write to the server, so that a
    // server that stops answering ends in a db::Error instead of a program
    // that hangs. A read is one packet of a result, not the whole result, but
    // the first packet of a sorted million-line list comes only after the
    // sort: the default leaves minutes for that. Zero is refused.
    unsigned readTimeoutSeconds = 300;
    unsigned writeTimeoutSeconds = 300;
    bool localInfile = false;  // LOAD DATA LOCAL, for bulk loading tools only
    // TLS with the server's certificate and host name checked against the
    // CA file (the system's CAs when it is empty). A server that cannot be
    // verified or does not encrypt is refused, never used in clear.
    bool tls = false;
    std::string tlsCaFile;
    std::string tlsCertFile;  // the client's own certificate and key, when the server asks for one
    std::string tlsKeyFile;
    // Further nodes of a cluster, tried in turn when the one in use cannot
    // be reached, with the same user and TLS settings.
    std::vector<ServerAddress> fallbacks;
};

// Runs one call that waits for the server (an opening, a statement, a
// commit) to its end. Without one the call runs at once; a program with
// windows may run it on a thread of its own and keep its windows painted
// meanwhile. The call uses the connection alone: never two calls at a time.
using Waiter = std::function<void(const std::function<void()> &call)>;

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    Connection(Connection &&) noexcept;
    Connection &operator=(Connection &&) noexcept;

    // Throws db::Error when the server refuses, cannot be reached or does
    // not answer within the connect time-out. A statement whose server does
    // not answer within the read or write time-out throws db::Error with the
    // client library's code (2013, lost connection) and a text that says so.
    //
    // A lost connection (Error::isConnectionLost()) is opened again, with
    // the same options and the session setup, at the next statement; one
    // idle for a while is checked before its next statement and opened
    // again at once when it was lost meanwhile. A statement is never sent
    // twice. A transaction the loss cut short is over: every statement
    // fails until rollback() (db::Transaction does it) says it is known.
    void connect(const ConnectOptions &options);
    // Connected, or lost and to be opened again at the next statement.
    bool isOpen() const { return handle_ != nullptr || lost_; }
    bool isLost() const { return lost_; }
    void close();

    // Statements that set up each session (its SQL mode, say): run now and
    // again whenever a lost connection is opened again. Throws db::Error.
    void setSessionSetup(std::vector<std::string> statements);
    void setWaiter(Waiter waiter) { waiter_ = std::move(waiter); }

    // The node in use: the configured one or a fallback.
    const ServerAddress &server() const { return server_; }
    bool onFallback() const { return serverIndex_ != 0; }
    // Called, on the caller's thread, each time an opening lands on another
    // node than the one before (at connect: another than the configured one).
    using ServerChanged = std::function<void(const ServerAddress &away, const ServerAddress &inUse)>;
    void setServerChanged(ServerChanged notice) { serverChanged_ = std::move(notice); }

    // Runs one statement. Parameters are bound to its "?" markers in order;
    // without parameters the statement goes over the text protocol.
    ResultSet query(std::string_view sql, std::span<const Param> params = {});
    ResultSet query(std::string_view sql, std::initializer_list<Param> params)
    {
        return query(sql, std::span<const Param>(params.begin(), params.size()));
    }
    // Runs one statement that returns no rows; returns the affected rows.
    std::uint64_t execute(std::string_view sql, std::span<const Param> params = {});
    std::uint64_t execute(std::string_view sql, std::initializer_list<Param> params)
    {
        return execute(sql, std::span<const Param>(params.begin(), params.size()));
    }

    // Runs the statements of a script one after another. A script is split
    // at ";" outside quotes and comments; its "?" markers take the
    // parameters in order across all statements. Stops at the first error.
    void executeScript(std::string_view script, std::span<const Param> params = {});
    void executeScript(std::string_view script, std::initializer_list<Param> params)
    {
        executeScript(script, std::span<const Param>(params.begin(), params.size()));
    }

    std::uint64_t lastInsertId() const;

    // A transaction as the server sees it: begun here, or still open after
    // the last statement. Statements that change the structure of a table
    // end it by themselves. The program goes through db::Transaction.
    void beginTransaction();  // throws db::Error when one is open already
    void commit();
    void rollback();
    bool inTransaction() const;

private:
    using TimePoint = std::chrono::steady_clock::time_point;

    MYSQL *requireOpen() const;
    // The handle for the next statement: a lost connection opened again,
    // an idle one checked first.
    MYSQL *live();
    void reopen();
    void runSessionSetup();
    // Closes a handle whose connection is gone; notes a transaction it cut short.
    void markLost() noexcept;
    // The error of a failed call; a lost connection is marked lost and said so.
    Error failed(const Error &e, TimePoint started);
    template <typename F>
    auto waitFor(F &&call) const -> decltype(call());
    ResultSet run(std::string_view sql, std::span<const Param> params, std::uint64_t *affected);
    ResultSet runStatement(std::string_view sql, std::span<const Param> params, std::uint64_t *affected);

    // Opens the first node that can be reached, from serverIndex_ on.
    MYSQL *openAnyNode(const ConnectOptions &o);
    void noteServer(std::size_t index, bool atConnect);

    MYSQL *handle_ = nullptr;
    ServerAddress server_;
    std::size_t serverIndex_ = 0;  // 0: the configured node, then the fallbacks in order
    ServerChanged serverChanged_;
    unsigned readTimeoutSeconds_ = 0;
    unsigned writeTimeoutSeconds_ = 0;
    ConnectOptions options_;
    std::vector<std::string> sessionSetup_;
    Waiter waiter_;
    bool lost_ = false;
    bool lostTransaction_ = false;
    mutable TimePoint lastUsed_{};
    TimePoint nextAttempt_{};  // a failed opening is not tried again before
};

// Splits a script into its statements (see Connection::executeScript).
std::vector<std::string> splitScript(std::string_view script);
// Counts the "?" markers of a statement outside quotes and comments.
std::size_t countPlaceholders(std::string_view statement);

// Table names that come from the configuration: checked against
// [A-Za-z0-9_]{1,60} and back-quoted. Throws db::Error otherwise.
bool isValidIdentifier(std::string_view name);
std::string quoteIdentifier(std::string_view name);

}  // namespace db
