/*
 * Records when an account's last service call began, in a file shared by runs and opened once at
 * construction. The file holds the time as decimal milliseconds and a newline, and it is read and
 * rewritten at offset 0. FirstCallDue combines a read stamp with the run's start to give the
 * earliest start for the run's first call.
 */
#include "CallStamp.h"

#include "RunFolder.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

TCallStamp::TCallStamp(QString path) : FPath(std::move(path)) {
    FFd = RunFolder::OpenShared(FPath, O_RDWR, &FError);
}

TCallStamp::~TCallStamp() {
    if (FFd >= 0)
        ::close(FFd);
}

std::optional<qint64> TCallStamp::Read() const {
    if (FFd < 0)
        return std::nullopt;
    char buffer[64];
    const ssize_t n = ::pread(FFd, buffer, sizeof buffer - 1, 0);
    if (n <= 0)
        return std::nullopt;
    bool ok = false;
    const qint64 v = QByteArray(buffer, int(n)).trimmed().toLongLong(&ok);
    // Zero, negative or unparsable text counts as no stamp at all.
    if (!ok || v <= 0)
        return std::nullopt;
    return v;
}

bool TCallStamp::Write(qint64 msSinceEpoch) {
    if (FFd < 0)
        return false;
    const QByteArray text = QByteArray::number(msSinceEpoch) + '\n';
    // The truncate removes the tail of a longer earlier value, which would otherwise follow the
    // new digits.
    if (::pwrite(FFd, text.constData(), size_t(text.size()), 0) != text.size() ||
        ::ftruncate(FFd, text.size()) != 0) {
        FError = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

qint64 TCallStamp::FirstCallDue(std::optional<qint64> lastCall, qint64 start) {
    if (!lastCall)
        return start;
    // The smaller of the two caps the wait: a stamp at start+60000 gives start+32000, and a stamp
    // at start-10000 gives start+22000.
    return std::min(*lastCall, start) + SpacingMs;
}
