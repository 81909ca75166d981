/*
 * Turns termination signals and a session logout into an ordinary exit of the event loop. The
 * signal handler only writes the signal number as one byte into a non-blocking pipe. A socket
 * notifier on the pipe's read end wakes the main thread, which emits terminationRequested and then
 * calls exitApplication. A process-wide flag lets only the first instance install the handlers,
 * and that instance's destructor restores the defaults and closes the pipe.
 */
#include "App/TerminationSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

namespace vanto {
namespace {

constexpr int kHandledSignals[] = {SIGTERM, SIGHUP, SIGINT};
/// Signal number reported for a session logout.
constexpr int kLogoutSignal = 0;

// Self-pipe: the handler only writes the signal number; the main thread reads it.
int signalPipe[2] = {-1, -1};
std::atomic<bool> handlersTaken{false};

extern "C" void writeSignalToPipe(int signalNumber) {
    // Saves and restores errno, because write can change it under the code the signal interrupted.
    const int savedErrno = errno;
    // Signal numbers fit in one byte. The write's result is ignored, so a byte that cannot be
    // written is dropped.
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

void exitApplication() { QCoreApplication::exit(0); }

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
            emit terminationRequested(kLogoutSignal);
            exitApplication();
        });
    }
    // exchange claims the handlers atomically, so at most one instance installs them.
    if (handlersTaken.exchange(true)) return;
    // On failure the claim is released so that a later instance can try again; installed_ stays
    // false.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        handlersTaken = false;
        return;
    }
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::handleSignalPipe);
    struct sigaction action {};
    action.sa_handler = writeSignalToPipe;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls that the signal interrupted.
    action.sa_flags = SA_RESTART;
    for (int signalNumber : kHandledSignals) ::sigaction(signalNumber, &action, nullptr);
    installed_ = true;
}

TerminationSignals::~TerminationSignals() {
    if (!installed_) return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kHandledSignals) ::sigaction(signalNumber, &action, nullptr);
    delete notifier_;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
    handlersTaken = false;
}

void TerminationSignals::handleSignalPipe() {
    unsigned char byte = 0;
    bool received = false;
    int signalNumber = 0;
    // Drains every pending byte but reports only the last signal number, once.
    while (::read(signalPipe[0], &byte, 1) == 1) {
        received = true;
        signalNumber = byte;
    }
    if (!received) return;
    emit terminationRequested(signalNumber);
    exitApplication();
}

}  // namespace vanto
