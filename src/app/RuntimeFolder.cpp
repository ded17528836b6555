#include "RuntimeFolder.h"

#include <QFile>
#include <QtGlobal>

TRuntimeFolder::TRuntimeFolder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    // QTemporaryDir makes it 0700, which is what Qt asks of a runtime folder, and removes it at the end.
    auto dir = std::make_unique<QTemporaryDir>();
    if (!dir->isValid())
        return;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir->path()));
    Private = std::move(dir);
}
