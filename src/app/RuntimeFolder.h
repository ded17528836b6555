#pragma once

#include <QTemporaryDir>

#include <memory>

// Qt's runtime folder (XDG_RUNTIME_DIR) for a start that was given none, as under runuser or cron:
// a private temporary folder for the life of the process, so that Qt neither warns on stderr nor
// leaves a folder of its own in /tmp. A folder that was given is used as it is.
class TRuntimeFolder {
public:
    TRuntimeFolder();

private:
    std::unique_ptr<QTemporaryDir> Private;
};
