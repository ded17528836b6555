#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <initializer_list>

// Gives a test started by hand the environment that ctest gives it (NAME=VALUE pairs), without
// overriding what the caller set. Runs before main, before Qt reads any of it.
inline bool OdolinkTestDefaults(std::initializer_list<const char*> pairs) {
    for (const char* pair : pairs) {
        const QByteArray kv(pair);
        const qsizetype eq = kv.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray name = kv.left(eq);
        if (!qEnvironmentVariableIsSet(name.constData()))
            qputenv(name.constData(), kv.mid(eq + 1));
    }
    return true;
}
