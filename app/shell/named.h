// The controls of the main window carry the names its handlers use, so that
// a test finds a control by its name.
#pragma once

#include <QString>

namespace shell {

template <class T>
T *named(T *control, const char *name)
{
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

}  // namespace shell
