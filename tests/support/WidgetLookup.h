#pragma once

#include <QLatin1String>
#include <QWidget>
#include <QtGlobal>

namespace cryvault::testsupport {

// GUI tests reach controls by object name; a missing name stops the test at
// once with the name in the message instead of a null pointer further down.
template<typename T>
T* child(const QWidget& parent, const char* name)
{
    T* found = parent.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no control named %s", name);
    return found;
}

} // namespace cryvault::testsupport
