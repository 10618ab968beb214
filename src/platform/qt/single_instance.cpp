// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/single_instance.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>

#include "base/edition.h"
#include "platform/files.h"

namespace bramwick {

namespace {

constexpr int connectTimeoutMs = 1000;
constexpr int writeTimeoutMs = 2000;

// Where the socket of `name` lives: in the user's runtime folder ($XDG_RUNTIME_DIR, the user's
// own, made for such sockets and emptied at logout); without one, in the folder of the settings
// file it guards. Either is found by every launch of this user and home, whatever its temporary
// folder (one started at login and one from a terminal often have different ones). A path too
// long for a socket address, or a folder that cannot be made, falls back to the name alone,
// which Qt places in the temporary folder.
QString addressOf(const QString& name) {
    constexpr qsizetype longestAddress = 100; // sun_path holds 108 bytes
    auto in = [&](const std::string& folder) {
        return QString::fromStdString(folder) + u'/' + name;
    };
    auto fits = [](const QString& address) {
        return address.toLocal8Bit().size() <= longestAddress;
    };
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        struct stat st {};
        if (::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
            fits(in(runtime)))
            return in(runtime);
    }
    const std::string folder = Edition::settingsFolder();
    if (!fits(in(folder)) || Files::makeFolders(folder)) return name;
    return in(folder);
}

QString hostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return QString::fromLocal8Bit(name);
}

} // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent), name_(addressOf(name)),
      // Never the name of the lock launches take turns on (`claim`), which sits beside the
      // socket when that is in the settings folder.
      lockPath_(QString::fromStdString(Edition::settingsFolder()) + u'/' +
                (name == defaultName() ? QString() : name + u'.') +
                QStringLiteral("running.lock")) {
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

std::optional<bool> SingleInstance::lock() {
    if (Files::makeFolders(Edition::settingsFolder())) return std::nullopt;
    const QByteArray path = lockPath_.toLocal8Bit();
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return std::nullopt;
    // An open-file-description lock: a network file system passes it to its server, so a
    // program on another machine over the same home sees it held; it goes when this program
    // ends, however it ends.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) {
        lockFd_ = fd;
        return true;
    }
    const int error = errno;
    ::close(fd);
    if (error == EAGAIN || error == EACCES) return false;
    return std::nullopt; // no locking here (ENOLCK): the socket alone decides
}

void SingleInstance::tell() {
    if (lockFd_ < 0) return;
    const QByteArray said = (QString::number(::getpid()) + u'\n' + hostName() + u'\n' +
                             (server_.isListening() ? server_.fullServerName() : name_) + u'\n')
                                .toUtf8();
    if (::ftruncate(lockFd_, 0) == 0 &&
        ::pwrite(lockFd_, said.constData(), static_cast<std::size_t>(said.size()), 0) > 0)
        ::fsync(lockFd_);
}

QString SingleInstance::alreadyRunningText(const Holder& holder) {
    QString who =
        holder.process.isEmpty() ? QString() : QStringLiteral("process ") + holder.process;
    if (!holder.host.isEmpty())
        who += (who.isEmpty() ? QStringLiteral("on ") : QStringLiteral(" on ")) + holder.host;
    return QStringLiteral("Bramwick already runs for this home%1, and this launch cannot reach it "
                          "to bring its window forward, so it ends. Only one Bramwick runs for a "
                          "home at a time, so that the settings and the history are never "
                          "written by two at once: use that one, or quit it first.")
        .arg(who.isEmpty() ? QString() : QStringLiteral(" (") + who + u')');
}

QString SingleInstance::defaultName() {
    QByteArray home = QByteArray::fromStdString(Edition::home());
    QString digest = QString::fromLatin1(
        QCryptographicHash::hash(home, QCryptographicHash::Sha256).toHex().left(12));
    return QStringLiteral("%1-%2-%3")
        .arg(QString::fromUtf8(Edition::appId))
        .arg(::getuid())
        .arg(digest);
}

bool SingleInstance::claim(const QStringList& request) {
    // Two launches at the same moment take turns here, so only one of them listens.
    // Beside the socket (a name alone puts it in the temporary folder).
    QLockFile turn(QDir::temp().filePath(name_ + QStringLiteral(".lock")));
    turn.lock();

    const std::optional<bool> held = lock();
    if (held == false) {
        // Another program holds the home: its own file says where it listens.
        QFile file(lockPath_);
        QStringList said;
        if (file.open(QIODevice::ReadOnly)) said = QString::fromUtf8(file.read(4096)).split(u'\n');
        Holder holder{said.value(0), said.value(1)};
        const QString address = said.value(2);
        if (holder.host == hostName() || holder.host.isEmpty()) {
            for (const QString& at : {address, name_, QFileInfo(name_).fileName()}) {
                if (at.isEmpty()) continue;
                const QString mine = name_;
                name_ = at;
                const bool handed = handOver(request);
                name_ = mine;
                if (handed) return false;
            }
        }
        unreachable_ = holder;
        return false;
    }

    if (handOver(request)) {
        leave(); // a program without the lock (an older version) runs here
        return false;
    }
    if (!listen()) {
        // No socket can be made beside the settings (a read-only folder, a file system without
        // sockets): the temporary folder serves, rather than a program that ends as if another
        // ran.
        const QString fallback = QFileInfo(name_).fileName();
        if (fallback == name_ || (name_ = fallback, handOver(request)) || !listen()) {
            leave();
            return false;
        }
    }
    tell();
    return true;
}

SingleInstance::~SingleInstance() {
    leave();
}

void SingleInstance::leave() {
    // Closing removes the socket's file.
    if (server_.isListening()) server_.close();
    if (lockFd_ >= 0) {
        // What it said is wiped on the way out; when it cannot be, the lock that goes with the
        // descriptor still tells the next program that no one holds it.
        [[maybe_unused]] int wiped = ::ftruncate(lockFd_, 0);
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

QString SingleInstance::address() const {
    return server_.isListening() ? server_.fullServerName() : name_;
}

bool SingleInstance::handOver(const QStringList& request) {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(connectTimeoutMs)) return false;
    socket.write(request.join(u'\n').toUtf8());
    socket.flush();
    socket.waitForBytesWritten(writeTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(writeTimeoutMs);
    return true;
}

bool SingleInstance::listen() {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (server_.listen(name_)) return true;
    // Nobody answered, so the socket is left over from a program that ended without closing it.
    QLocalServer::removeServer(name_);
    return server_.listen(name_);
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        auto finish = [this, socket, buffer] {
            buffer->append(socket->readAll());
            QStringList request;
            for (const auto& line : QString::fromUtf8(*buffer).split(u'\n'))
                if (!line.isEmpty()) request << line;
            socket->deleteLater();
            emit received(request);
        };
        connect(socket, &QLocalSocket::readyRead, socket,
                [socket, buffer] { buffer->append(socket->readAll()); });
        if (socket->state() == QLocalSocket::UnconnectedState)
            finish(); // it said everything and left already
        else
            connect(socket, &QLocalSocket::disconnected, this, finish);
    }
}

} // namespace bramwick
