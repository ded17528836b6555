/*
 * Takes an exclusive, non-blocking flock on the company's lock file at construction and retries
 * only when a signal interrupts the call. When the lock is held elsewhere or fails, the descriptor
 * is closed at once, so only a Taken lock keeps it open until destruction.
 */
#include "CompanyLock.h"

#include "RunFolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TCompanyLock::TCompanyLock(QString path) : FPath(std::move(path)) {
    // flock needs no write access: the file is only opened for reading.
    FFd = RunFolder::OpenShared(FPath, O_RDONLY, &FError);
    if (FFd < 0)
        return;
    int rc;
    do
        rc = ::flock(FFd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        FState = TState::Taken;
        return;
    }
    if (errno == EWOULDBLOCK)
        FState = TState::Held;
    else
        FError = QString::fromLocal8Bit(std::strerror(errno));
    ::close(FFd);
    FFd = -1;
}

TCompanyLock::~TCompanyLock() {
    if (FFd >= 0)
        ::close(FFd);
}
