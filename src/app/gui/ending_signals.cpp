// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/ending_signals.h"

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include <QTimer>

#include "base/ending.h"
#include "platform/settings.h"

namespace bramwick {

namespace {

// The three signals handled. `previous` holds one saved action per entry, in the same order, so
// the destructor can put each back.
constexpr int endingSignals[] = {SIGTERM, SIGINT, SIGHUP};

// End 1 is written by the handler and end 0 is read on the event loop. -1 means not yet made, and
// a later EndingSignals reuses the pair already made.
int signalPipe[2] = {-1, -1};
struct sigaction previous[std::size(endingSignals)];

// The handler only sets the ending request and writes one byte. A failed write is ignored: the
// socket is non-blocking, and a full one already holds bytes that will wake the loop.
void onSignal(int) {
    Ending::request(); // the cleaner's threads see it at their next item
    char byte = 1;
    (void)!::write(signalPipe[1], &byte, 1);
}

} // namespace

EndingSignals::EndingSignals(QObject* parent) : QObject(parent) {
    // If socketpair fails, no notifier is made and no handler is installed, so the destructor
    // restores nothing.
    if (signalPipe[0] < 0 &&
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Drains every pending byte until read fails on the empty non-blocking socket, so several
        // signals in a row can give one `received`.
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        emit received();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(endingSignals); ++i)
        ::sigaction(endingSignals[i], &action, &previous[i]);
}

EndingSignals::~EndingSignals() {
    if (!notifier_) return;
    for (std::size_t i = 0; i < std::size(endingSignals); ++i)
        ::sigaction(endingSignals[i], &previous[i], nullptr);
}

void finishThenQuit(Store& store, Settings& settings, std::function<void()> quit,
                    std::chrono::milliseconds patience) {
    // Stops new work first, so nothing can start between this check and quitting.
    store.endWork();
    if (!store.cleansUnderway()) {
        // The program is ending: there is no window left to say a save that failed.
        (void)settings.flush();
        quit();
        return;
    }
    // Polls every 20 ms; with the default 4 s patience that is about 200 ticks at most. The timer
    // is a child of the store, so it goes with it.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    auto* waiting = new QTimer(&store);
    waiting->setInterval(20);
    QObject::connect(waiting, &QTimer::timeout, &store,
                     [&store, &settings, quit = std::move(quit), deadline, waiting] {
                         // Keep waiting while a clean runs and time remains.
                         if (store.cleansUnderway() && std::chrono::steady_clock::now() < deadline)
                             return;
                         waiting->stop();
                         waiting->deleteLater();
                         (void)settings.flush(); // as above
                         quit();
                     });
    waiting->start();
}

} // namespace bramwick
