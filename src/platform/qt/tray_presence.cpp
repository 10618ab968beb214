// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/tray_presence.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include "platform/qt/x11_windows.h"

namespace bramwick {

namespace {

// The watcher's well-known bus name, object path and interface. The bus name and the interface
// name are the same string.
const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString watcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
// Both the blocking question at start-up and each later asynchronous one give up after this. A
// watcher that never answers therefore holds start-up for at most a second, and is then taken as
// having no host.
constexpr int answerTimeoutMs = 1000;

// Builds a Properties.Get call for the watcher's IsStatusNotifierHostRegistered property. A new
// message is built for each sending: one blocking call at start, and one asynchronous call on each
// change the bus announces.
QDBusMessage hostQuestion() {
    QDBusMessage question = QDBusMessage::createMethodCall(
        watcherService, watcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    question << watcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    return question;
}

// True only for a real reply whose first argument, the property wrapped in a variant, converts to
// true. An error reply, a timeout, or a reply without arguments all count as no host.
bool hostAnswer(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    return reply.arguments().front().value<QDBusVariant>().variant().toBool();
}

} // namespace

// The owner of the tray selection of the screen, followed on a connection of its own: a tray
// that takes the selection announces itself with a MANAGER message to the root window, and one
// that goes destroys the window that held it.
class TrayPresence::XEmbedTray {
  public:
    // Without a display connection, or when either atom cannot be interned, no notifier is made
    // and the owner stays none. present() is then false for the whole run and `changed_` is never
    // called. The selection name carries the screen number, so screen 0 gives _NET_SYSTEM_TRAY_S0.
    explicit XEmbedTray(std::function<void()> changed) : changed_(std::move(changed)) {
        X11Windows::ScreenConnection screen = X11Windows::connectToScreen();
        connection_ = screen.connection;
        if (!connection_) return;
        root_ = screen.root;
        const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(screen.screen);
        selection_ = atom(selection.c_str());
        manager_ = atom("MANAGER");
        if (selection_ == XCB_ATOM_NONE || manager_ == XCB_ATOM_NONE) return;
        // A tray announces itself with its MANAGER message to the root window, sent for structure
        // events. This subscription is therefore made before the owner is asked, so that a tray
        // arriving in between is not missed.
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        findOwner();
        notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_),
                                                      QSocketNotifier::Read);
        // The notifier fires when the connection's socket has bytes to read; read() drains every
        // event queued by then.
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { read(); });
        read(); // whatever came while the owner was asked
    }
    // The notifier goes before the connection, so it never watches a descriptor that
    // xcb_disconnect has closed.
    ~XEmbedTray() {
        notifier_.reset();
        if (connection_) xcb_disconnect(connection_);
    }
    XEmbedTray(const XEmbedTray&) = delete;
    XEmbedTray& operator=(const XEmbedTray&) = delete;

    bool present() const { return owner_ != XCB_WINDOW_NONE; }

  private:
    // Costs a blocking round trip. xcb replies are released with free, and a failed request gives
    // XCB_ATOM_NONE, which the constructor treats as no tray.
    xcb_atom_t atom(const char* name) {
        auto cookie =
            xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection_, cookie, nullptr);
        xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return found;
    }

    // Asks who holds the selection now, and hears when that window goes.
    void findOwner() {
        // A failed request reads as no owner, the same as a selection nobody holds.
        auto cookie = xcb_get_selection_owner(connection_, selection_);
        xcb_get_selection_owner_reply_t* reply =
            xcb_get_selection_owner_reply(connection_, cookie, nullptr);
        follow(reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE});
        std::free(reply);
    }

    // Watches structure events on the new owner so that its DestroyNotify reaches read(). An owner
    // of none just records that there is no tray.
    void follow(xcb_window_t owner) {
        owner_ = owner;
        if (owner_ == XCB_WINDOW_NONE) return;
        // A window that is gone already answers with an error, read as its going.
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, owner_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }

    // Presence is compared before and after the whole batch, so `changed_` fires at most once per
    // wake-up and only when the answer flips. For example, an old tray going and a new one taking
    // the selection in the same batch ends present as before, and no call is made.
    void read() {
        const bool before = present();
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            // The high bit marks events sent with SendEvent, as MANAGER messages are, so it is
            // cleared before the type is compared.
            switch (event->response_type & ~0x80) {
            case XCB_CLIENT_MESSAGE: {
                auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                // A MANAGER message carries the selection in data32[1] and the new owner window in
                // data32[2]. One for another selection, such as another screen's tray, is ignored.
                if (message->type == manager_ && message->format == 32 &&
                    message->data.data32[1] == selection_)
                    follow(message->data.data32[2]);
                break;
            }
            case XCB_DESTROY_NOTIFY:
                if (reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window == owner_)
                    findOwner(); // another tray may have taken it meanwhile
                break;
            // Response type 0 is an error; its resource_id names the window the failed request was
            // about.
            case 0: // an error: the owner went before it could be followed
                if (reinterpret_cast<xcb_generic_error_t*>(event)->resource_id == owner_)
                    findOwner();
                break;
            default:
                break;
            }
            std::free(event);
        }
        // After a connection error the notifier is switched off, so a dead socket does not keep
        // waking read(). Nothing reconnects, so the XEmbed tray stays absent for the rest of the
        // run.
        if (xcb_connection_has_error(connection_)) {
            // The display went away, and every tray on it.
            notifier_->setEnabled(false);
            owner_ = XCB_WINDOW_NONE;
        }
        if (present() != before) changed_();
    }

    std::function<void()> changed_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    xcb_atom_t manager_ = XCB_ATOM_NONE;
    xcb_window_t owner_ = XCB_WINDOW_NONE;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// Watches the XEmbed tray only when Qt's platform plugin is xcb; on any other platform only the
// StatusNotifier host counts.
TrayPresence::TrayPresence(QObject* parent)
    : TrayPresence(Sources{std::nullopt, QGuiApplication::platformName() == QLatin1String("xcb")},
                   parent) {}

TrayPresence::TrayPresence(Sources sources, QObject* parent)
    : QObject(parent), bus_(sources.bus ? *sources.bus : QDBusConnection::sessionBus()) {
    // The callback runs update(), which may already run inside the XEmbedTray constructor.
    // Recording `reported_` after both sources have been asked makes the start-up answer the
    // baseline that later changes are compared with.
    if (sources.xembed) xembed_ = std::make_unique<XEmbedTray>([this] { update(); });
    watchStatusNotifier();
    reported_ = available();
}

TrayPresence::~TrayPresence() = default;

// Without a connected bus no watcher is followed and `statusNotifierHost_` stays false, so only an
// XEmbed tray can make the answer true.
void TrayPresence::watchStatusNotifier() {
    if (!bus_.isConnected()) return;
    auto* watcher = new QDBusServiceWatcher(watcherService, bus_,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                // A new owner of the watcher's name is asked again rather than assumed to have a
                // host. An empty owner means the watcher left, and with it every host.
                if (!owner.isEmpty()) {
                    askStatusNotifierHost();
                    return;
                }
                statusNotifierHost_ = false;
                update();
            });
    // A host that comes or goes while the watcher stays; another host may remain.
    for (const char* change : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        bus_.connect(watcherService, watcherPath, watcherInterface, QString::fromLatin1(change),
                     this, SLOT(askStatusNotifierHost()));
    // Asked after the signals are connected, so a host that registers right after this answer
    // still arrives as a signal.
    statusNotifierHost_ = hostAnswer(bus_.call(hostQuestion(), QDBus::Block, answerTimeoutMs));
}

// Asynchronous, so a change never blocks the event loop. When answers overlap, each one sets the
// flag as it finishes, and the last to finish decides.
void TrayPresence::askStatusNotifierHost() {
    auto* answer =
        new QDBusPendingCallWatcher(bus_.asyncCall(hostQuestion(), answerTimeoutMs), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                statusNotifierHost_ = hostAnswer(call->reply());
                call->deleteLater();
                update();
            });
}

// Before iconMade() either kind of tray counts. Afterwards only the kind Qt settled on counts:
// after settling on StatusNotifier, an XEmbed tray left alone when the host goes gives false.
bool TrayPresence::available() const {
    const bool xembed = xembed_ && xembed_->present();
    switch (kind_) {
    case Kind::statusNotifier:
        return statusNotifierHost_;
    case Kind::xembed:
        return xembed;
    case Kind::undecided:
        break;
    }
    return statusNotifierHost_ || xembed;
}

// Only the first call settles the kind. Later calls leave it as it is, just as Qt keeps its first
// choice.
void TrayPresence::iconMade() {
    if (kind_ != Kind::undecided) return;
    // Qt takes the StatusNotifier host when the watcher says there is one, else XEmbed.
    kind_ = statusNotifierHost_ ? Kind::statusNotifier : Kind::xembed;
    update();
}

// Emits only when the answer differs from the last one reported. Repeated host questions with the
// same answer stay silent.
void TrayPresence::update() {
    const bool now = available();
    if (now == reported_) return;
    reported_ = now;
    emit availableChanged(now);
}

} // namespace bramwick
