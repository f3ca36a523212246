// A control of a window found by its name, as the window's handlers call it.
#pragma once

#include <QObject>
#include <QString>

template <class T>
T *control(const QObject &window, const char *name)
{
    T *found = window.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s of the type asked for", name);
    return found;
}
