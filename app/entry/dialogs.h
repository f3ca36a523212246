// The one message dialog of a window: caption, icon, buttons and text in,
// the answer out. Windows show a message box; tests put a scripted one in.
#pragma once

#include <QString>

namespace entry {

enum class DialogIcon { Information, Warning, Stop, Question };
enum class DialogButtons { Ok, OkStorno };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // True for "OK", false for "storno".
    virtual bool show(const QString &caption, DialogIcon icon, DialogButtons buttons, const QString &text) = 0;

    void error(const QString &caption, const QString &text) { show(caption, DialogIcon::Stop, DialogButtons::Ok, text); }
    bool ask(const QString &caption, const QString &text)
    {
        return show(caption, DialogIcon::Question, DialogButtons::OkStorno, text);
    }
};

// Shown while the sender runs. The main window's busy window plugs in here.
class Busy {
public:
    virtual ~Busy() = default;
    virtual void setText(const QString &text) = 0;
    virtual void show() = 0;
    virtual void close() = 0;
};

}  // namespace entry
