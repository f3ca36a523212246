// One running cash register per user and computer: a later start asks the
// running one to come to the front and ends.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace shell {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first; otherwise the running one has
    // been asked to raise its window.
    bool claim();

signals:
    void raiseRequested();

private:
    QString name_;
    QLocalServer *server_ = nullptr;
};

// The key for the program title on this computer and user.
QString instanceKey(const QString &title);

}  // namespace shell
