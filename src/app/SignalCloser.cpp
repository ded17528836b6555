#include "SignalCloser.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int gSignalFd[2] = {-1, -1};
volatile std::sig_atomic_t gSignalled = 0;
volatile std::sig_atomic_t gFirstSignal = SIGTERM;

void setAction(int signalNumber, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(signalNumber, &sa, nullptr);
}

// Only async-signal-safe calls from here on.
extern "C" void endAsTheSignalWould(int) {
    const int sig = gFirstSignal;
    setAction(sig, SIG_DFL);
    ::raise(sig);
}

extern "C" void onTerminate(int sig) {
    if (gSignalled) {
        setAction(sig, SIG_DFL);
        ::raise(sig);
        return;
    }
    gSignalled = 1;
    gFirstSignal = sig;
    setAction(SIGALRM, endAsTheSignalWould);
    ::alarm(SignalCloser::GraceSeconds);
    const char b = 1;
    [[maybe_unused]] const auto n = ::write(gSignalFd[0], &b, 1);
}
} // namespace

SignalCloser::SignalCloser(QWidget* window, QObject* parent) : QObject(parent), FWindow(window) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalFd) != 0)
        return;
    ::fcntl(gSignalFd[0], F_SETFL, O_NONBLOCK);
    ::fcntl(gSignalFd[1], F_SETFL, O_NONBLOCK);
    FNotifier = new QSocketNotifier(gSignalFd[1], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &SignalCloser::onSignal);
    gSignalled = 0;
    setAction(SIGTERM, onTerminate);
    setAction(SIGINT, onTerminate);
}

SignalCloser::~SignalCloser() {
    setAction(SIGTERM, SIG_DFL);
    setAction(SIGINT, SIG_DFL);
    for (int& fd : gSignalFd) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void SignalCloser::onSignal() {
    char buf[16];
    while (::read(gSignalFd[1], buf, sizeof buf) > 0) {
    }
    // First every event loop is told to end (a loop started from now on returns at once), so that
    // nothing the close may show waits for an answer; then the window closes and writes its log.
    QCoreApplication::exit(EXIT_SUCCESS);
    if (FWindow)
        FWindow->close();
}
