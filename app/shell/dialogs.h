// Every message box, question and input prompt of a window goes through one
// of these, so that tests can answer them without a modal window.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace shell {

enum class DialogIcon { Information, Warning, Stop, Question };

// The buttons of a question: the main window offers "Zpět", the entry window "storno".
inline const QStringList kOkZpet{QStringLiteral("OK"), QStringLiteral("Zpět")};
inline const QStringList kOkStorno{QStringLiteral("OK"), QStringLiteral("storno")};

struct MessageRequest {
    QString caption;
    DialogIcon icon = DialogIcon::Information;
    QStringList buttons{QStringLiteral("OK")};  // result 1, 2, … in this order
    QString text;
};

struct InputRequest {
    QString caption;
    QString prompt;
    QString okButton = QStringLiteral("hledat");
    QString cancelButton = QStringLiteral("storno");
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The number of the button pressed, from 1; 0 when the box was closed otherwise.
    virtual int message(const MessageRequest &request) = 0;
    // The text entered, or nothing when cancelled.
    virtual std::optional<QString> input(const InputRequest &request) = 0;

    // A message with "OK" alone.
    void show(const QString &caption, DialogIcon icon, const QString &text)
    {
        message({caption, icon, {QStringLiteral("OK")}, text});
    }
    void error(const QString &caption, const QString &text) { show(caption, DialogIcon::Stop, text); }
    // True for the first button ("OK"); another button or a box closed otherwise is false.
    bool ask(const QString &caption, const QString &text, const QStringList &buttons,
             DialogIcon icon = DialogIcon::Question)
    {
        return message({caption, icon, buttons, text}) == 1;
    }
};

// Real modal boxes over a parent window.
class WidgetDialogs : public Dialogs {
public:
    explicit WidgetDialogs(QWidget *parent) : parent_(parent) {}
    void setParent(QWidget *parent) { parent_ = parent; }
    int message(const MessageRequest &request) override;
    std::optional<QString> input(const InputRequest &request) override;

private:
    QWidget *parent_;
};

}  // namespace shell
