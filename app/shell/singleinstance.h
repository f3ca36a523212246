// One running cash register per program folder and per working table: a
// later start asks the running one to come to the front and ends.
//
// Two cash registers must not share the program folder (settings file,
// regpost.ini, regpost_vysl.log) nor the working table of one server,
// database and workstation number. Each of the two is guarded by a lock
// file held with flock, which the kernel releases when the process ends,
// however it ends. The folder's lock lies in the folder itself; the working
// table's lock and the sockets that carry the request to come to the front
// lie in a folder of this user that nobody else can write, so no other user
// can take a name first and keep the cash register from starting.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QLocalServer;

namespace shell {

struct InstanceScope {
    QString programDir;    // absolute; links resolved where the folder exists
    QString workingTable;  // server, port, database and working table
};

// The scope of a start: the executable's folder and what varnel05.ini and a
// "/D:" parameter select.
InstanceScope instanceScope(const QString &programFile, const QStringList &arguments);

// The user's runtime folder ($XDG_RUNTIME_DIR) when it is private, else a
// folder "tilo05" of mode 0700 in the user's cache folder; empty when
// neither can be had.
QString privateInstanceDir();

// True for a real folder (not a link) of this user that neither group nor
// others can write.
bool isPrivateDir(const QString &path);

enum class InstanceClaim {
    First,    // this process holds both locks
    Raised,   // another instance holds one and was asked to come to the front
    Running,  // another instance holds one and cannot be reached (another user)
    Failed,   // the locks cannot be taken; failure() tells why
};

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // privateDir: where the working table's lock and the sockets go.
    SingleInstance(InstanceScope scope, QString privateDir, QObject *parent = nullptr);
    ~SingleInstance() override;

    InstanceClaim claim();
    // Why the claim failed or whom it found running, for the user.
    QString failure() const { return failure_; }

signals:
    void raiseRequested();

private:
    struct Lock;
    bool askToRaise(const QString &key);
    void listen(const QString &key);

    InstanceScope scope_;
    QString privateDir_;
    QString failure_;
    std::vector<std::unique_ptr<Lock>> locks_;
    std::vector<QLocalServer *> servers_;
};

}  // namespace shell
