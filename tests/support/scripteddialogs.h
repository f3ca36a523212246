#pragma once
// The dialogs of a window answered from a script: every box and prompt is
// recorded, buttons and typed texts are taken from queues.

#include "shell/dialogs.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace testsupport {

class ScriptedDialogs : public shell::Dialogs {
public:
    std::vector<shell::MessageRequest> messages;
    std::vector<shell::InputRequest> inputs;
    std::deque<std::optional<QString>> answers;  // for input(); none left: cancelled
    std::deque<int> buttons;                     // for message(); none left: the first button ("OK")
    // Runs as each box comes up, e.g. to check its caption there and then.
    std::function<void(const shell::MessageRequest &)> onMessage;

    int message(const shell::MessageRequest &request) override
    {
        messages.push_back(request);
        if (onMessage)
            onMessage(request);
        if (buttons.empty())
            return 1;
        const int b = buttons.front();
        buttons.pop_front();
        return b;
    }
    std::optional<QString> input(const shell::InputRequest &request) override
    {
        inputs.push_back(request);
        if (answers.empty())
            return std::nullopt;
        // Copied as a flag and a text: GCC takes a moved optional<QString> for uninitialised.
        const bool given = answers.front().has_value();
        const QString text = given ? *answers.front() : QString();
        answers.pop_front();
        if (!given)
            return std::nullopt;
        return text;
    }

    QStringList texts() const
    {
        QStringList t;
        for (const auto &m : messages)
            t << m.text;
        return t;
    }
    QList<shell::DialogIcon> icons() const
    {
        QList<shell::DialogIcon> i;
        for (const auto &m : messages)
            i << m.icon;
        return i;
    }
};

}  // namespace testsupport
