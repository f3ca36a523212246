/*
 * Keeps a second start from sharing a program folder or working table with a running one. claim
 * takes a lock for each of the two and only then opens a socket for each. A start that finds a
 * lock busy writes "raise" to the socket of the same key, and the running instance emits
 * raiseRequested. Lock and socket names are derived from the scope, so both processes arrive at
 * the same ones independently. Locks and sockets last as long as the SingleInstance object, which
 * must therefore live as long as the program's work.
 */
#include "singleinstance.h"

#include "configuration.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

const QString kFolderLock = QStringLiteral("tilo05.lock");

// The prefixes here and in tableKey keep a folder and a table from ever giving the same key text.
QString folderKey(const InstanceScope &scope)
{
    return QStringLiteral("folder:") + scope.programDir;
}

QString tableKey(const InstanceScope &scope)
{
    return QStringLiteral("table:") + scope.workingTable;
}

// A short file name of a key; the key itself may be long and hold anything.
QString keyName(const QString &key, const char *suffix)
{
    // Of the 64 hex digits 24 are kept, so a name such as "tilo05-" + 24 digits + ".sock" has 36
    // characters. Socket paths have a small system limit, so the name must stay short.
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return QStringLiteral("tilo05-%1%2").arg(QString::fromLatin1(hash), QLatin1String(suffix));
}

// Call it right after the failed system call, before anything else can change errno.
QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

// A lock file held with flock; closing the descriptor releases it.
struct SingleInstance::Lock {
    // After Error, errno holds the reason for systemReason. Busy means that another open
    // descriptor has the lock.
    enum Outcome { Held, Busy, Error };
    int fd = -1;

    // Use it once per object, as fd is overwritten. On Busy and Error the descriptor stays open
    // until the destructor closes it.
    Outcome take(const QString &file)
    {
        const QByteArray path = QFile::encodeName(file);
        // Other users of a shared program folder may only read the lock file.
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
        // flock needs no write access, so a read-only descriptor locks just as well. The file must
        // already exist here.
        if (fd < 0 && errno == EACCES)
            fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return Error;
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            return Error;
        if (!S_ISREG(st.st_mode)) {
            // fstat succeeded and set no error, so the reason to report is set by hand.
            errno = EINVAL;
            return Error;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return Held;
        return errno == EWOULDBLOCK ? Busy : Error;
    }
    ~Lock()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

InstanceScope instanceScope(const QString &programFile, const QStringList &arguments)
{
    const QFileInfo exe(programFile);
    InstanceScope scope;
    scope.programDir = exe.absolutePath();
    // Resolving links makes two paths to one folder give the same key. The result is empty for a
    // folder that does not exist, and the absolute path then stays.
    const QString canonical = QFileInfo(scope.programDir).canonicalFilePath();
    if (!canonical.isEmpty())
        scope.programDir = canonical;
    const LogOn logOn = readLogOn(sharedConfigPath(exe.absolutePath()));
    // Host " DB1 ", port "3306", database "kasa" and cisloPC "01" give "db1:3306/kasa/_pokl01".
    // Host names ignore case, so different spellings must not look like different servers.
    scope.workingTable = QStringLiteral("%1:%2/%3/_pokl%4")
                             .arg(logOn.host.trimmed().toLower(), logOn.sqlPort.trimmed(),
                                  databaseFromArguments(arguments, logOn.database), logOn.cisloPC);
    return scope;
}

// lstat looks at the link itself, so a link to a folder fails. Mode 0755 passes, since 0755 & 022
// is 0; 0775 leaves 020 and fails.
bool isPrivateDir(const QString &path)
{
    struct stat st {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 022) == 0;
}

QString privateInstanceDir()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivateDir(runtime))
        return QDir::cleanPath(runtime);
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir().mkpath(cache))
        return {};
    const QString own = QDir(cache).filePath(QStringLiteral("tilo05"));
    // Made with 0700 here; one found with other rights is not used.
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    return isPrivateDir(own) ? own : QString();
}

SingleInstance::SingleInstance(InstanceScope scope, QString privateDir, QObject *parent)
    : QObject(parent), scope_(std::move(scope)), privateDir_(std::move(privateDir))
{
}

SingleInstance::~SingleInstance()
{
    // The sockets go before the locks: whoever takes a lock next finds no
    // socket of ours to talk to.
    for (QLocalServer *s : servers_)
        delete s;
    servers_.clear();
    locks_.clear();
}

// All or nothing: if the second lock cannot be had, the first is released too. Call it once per
// object, because flock also conflicts between two descriptors of one process and a second call
// would find its own lock busy.
InstanceClaim SingleInstance::claim()
{
    failure_.clear();
    if (!isPrivateDir(privateDir_)) {
        failure_ = QStringLiteral("Nelze ověřit, zda pokladna už neběží: složka \"%1\" nepatří jen tomuto uživateli.")
                       .arg(privateDir_);
        return InstanceClaim::Failed;
    }
    // key names the socket, file is the lock and what begins the message for the user. The folder
    // is tried first.
    const struct {
        QString key;
        QString file;
        QString what;
    } guarded[] = {
        {folderKey(scope_), QDir(scope_.programDir).filePath(kFolderLock),
         QStringLiteral("Pokladna ze složky %1 už běží").arg(scope_.programDir)},
        {tableKey(scope_), QDir(privateDir_).filePath(keyName(tableKey(scope_), ".lock")),
         QStringLiteral("Pokladna s pracovní tabulkou %1 už běží").arg(scope_.workingTable)},
    };
    for (const auto &g : guarded) {
        auto lock = std::make_unique<Lock>();
        switch (lock->take(g.file)) {
        case Lock::Held: locks_.push_back(std::move(lock)); continue;
        case Lock::Busy:
            // Released before asking, which can block for a while, so this start holds nothing
            // while it waits.
            locks_.clear();
            if (askToRaise(g.key))
                return InstanceClaim::Raised;
            failure_ = g.what + QStringLiteral(" a nelze ji přenést do popředí.");
            return InstanceClaim::Running;
        case Lock::Error:
            // Built before locks_ is cleared, since closing descriptors may change errno.
            failure_ =
                QStringLiteral("Nelze ověřit, zda pokladna už neběží: zámek \"%1\": %2").arg(g.file, systemReason());
            locks_.clear();
            return InstanceClaim::Failed;
        }
    }
    // Only now, with both locks held, may listen remove sockets it finds. Two are needed because a
    // later start may share just the folder or just the table.
    listen(folderKey(scope_));
    listen(tableKey(scope_));
    return InstanceClaim::First;
}

// Blocks for up to about two seconds and needs no event loop. True means the request was written,
// not that the window came forward. An instance of another user has its sockets in that user's
// folder, so the connection fails here.
bool SingleInstance::askToRaise(const QString &key)
{
    QLocalSocket socket;
    socket.connectToServer(QDir(privateDir_).filePath(keyName(key, ".sock")));
    if (!socket.waitForConnected(1000))
        return false;
    socket.write("raise\n");
    const bool sent = socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return sent;
}

void SingleInstance::listen(const QString &key)
{
    const QString name = QDir(privateDir_).filePath(keyName(key, ".sock"));
    // We hold the lock, so a socket found here is one a crashed run left.
    QLocalServer::removeServer(name);
    auto *server = new QLocalServer;
    // Has to be set before listen, which creates the socket with these rights.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        // The locks still keep a second start out; it only cannot bring this one to the front.
        qWarning("tilo05: no hand-over socket %s: %s", qPrintable(name), qPrintable(server->errorString()));
        delete server;
        return;
    }
    connect(server, &QLocalServer::newConnection, this, [this, server] {
        // One newConnection may stand for several waiting connections, so all are taken.
        while (QLocalSocket *s = server->nextPendingConnection()) {
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (s->readAll().startsWith("raise"))
                    emit raiseRequested();
                // Leads to disconnected, which deletes the socket; each connection serves one
                // request.
                s->disconnectFromServer();
            });
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    servers_.push_back(server);
}

}  // namespace shell
