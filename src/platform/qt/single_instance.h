// SPDX-License-Identifier: GPL-3.0-or-later
// One windowed program per home: the first launch holds a lock on a file in the home's settings
// folder for as long as it runs, and listens on a local socket whose address it writes in that
// file, with its process id and its machine's name. A later launch, from whatever session or
// runtime folder or (over a network home) machine, finds the lock held: it hands its request
// ("reopen", and "--window" when given) to the first when it can reach its socket, and ends
// either way, so two programs never run over one history.
#pragma once

#include <optional>

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

namespace bramwick {

class SingleInstance : public QObject {
    Q_OBJECT

  public:
    // `name` is the socket's name; by default one per user and home folder. The socket lives in
    // the user's runtime folder ($XDG_RUNTIME_DIR), else in the settings file's folder. The lock
    // is "running.lock" in the settings folder (a test that gives a name of its own gets a lock
    // of its own, "<name>.running.lock").
    explicit SingleInstance(const QString& name = defaultName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // This user's socket name: the application id, the user id and a digest of the home folder
    // (a test or a sandbox with a home of its own runs beside the user's program).
    static QString defaultName();

    // True when this is the first program: it holds the lock and listens from now on. False
    // when another one runs: `request` was handed to it, or, when it could not be reached,
    // `unreachable` says who it is (the answer is false either way, so that the second program
    // ends rather than write beside the first). Where no lock can be had at all (a read-only
    // settings folder, a network file system without locking), the socket alone decides.
    bool claim(const QStringList& request);
    // The program that holds the lock, when `claim` could not hand it the request.
    struct Holder {
        QString process; // its process id, as it wrote it
        QString host;    // its machine's name
    };
    const std::optional<Holder>& unreachable() const { return unreachable_; }
    // The sentence a launch that ends for that reason says.
    static QString alreadyRunningText(const Holder& holder);
    // Stops listening, removes the socket and lets the lock go, as the end of a run must: a
    // program that ends without running its destructors calls it first.
    void leave();
    // The socket's path (the name alone when it lives in the temporary folder).
    QString address() const;

  signals:
    // A later launch handed over its request.
    void received(const QStringList& request);

  private:
    // Whether a program listening at name_ took the request.
    bool handOver(const QStringList& request);
    // Listens at name_, in place of a socket nobody answers at.
    bool listen();
    void accept();

    // Takes the lock: true when held now, false when another holds it, none when it cannot be
    // had at all.
    std::optional<bool> lock();
    // Writes who holds the lock (this program) and where it listens.
    void tell();

    QString name_;
    QString lockPath_;
    int lockFd_ = -1;
    std::optional<Holder> unreachable_;
    QLocalServer server_;
};

} // namespace bramwick
