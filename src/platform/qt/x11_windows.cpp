// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/x11_windows.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

#include <xcb/xcb.h>

namespace bramwick::X11Windows {

namespace {

// xcb replies are released with free. This ties a reply to its scope, so every early return
// releases it.
template <typename Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> Owned<Reply> own(Reply* reply) {
    return Owned<Reply>(reply, &std::free);
}

// Indexes both `atomNames` and `atoms_`, so the names must stay in this order and `atomCount` must
// stay last.
enum Atom {
    clientListStacking,
    clientList,
    wmPid,
    wmClientMachine,
    wmProtocols,
    wmDeleteWindow,
    activeWindow,
    supported,
    atomCount
};

constexpr std::array<const char*, atomCount> atomNames{
    "_NET_CLIENT_LIST_STACKING", "_NET_CLIENT_LIST", "_NET_WM_PID",
    "WM_CLIENT_MACHINE",         "WM_PROTOCOLS",     "WM_DELETE_WINDOW",
    "_NET_ACTIVE_WINDOW",        "_NET_SUPPORTED"};

// One display connection per call of requestClose or activate, with its atoms interned up front.
// It is usable whenever a screen connection was made, even if some atoms came back as
// XCB_ATOM_NONE; each use checks for that.
class Display {
  public:
    Display() {
        ScreenConnection screen = connectToScreen();
        connection_ = screen.connection;
        if (!connection_) return;
        root_ = screen.root;
        std::array<xcb_intern_atom_cookie_t, atomCount> cookies{};
        // Every intern request is sent before any reply is read, so all eight cost one round trip
        // instead of eight.
        for (std::size_t i = 0; i < atomCount; ++i)
            cookies[i] = xcb_intern_atom(connection_, 0,
                                         static_cast<std::uint16_t>(std::strlen(atomNames[i])),
                                         atomNames[i]);
        for (std::size_t i = 0; i < atomCount; ++i) {
            auto reply = own(xcb_intern_atom_reply(connection_, cookies[i], nullptr));
            atoms_[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        }
        usable_ = true;
    }
    ~Display() {
        if (connection_) xcb_disconnect(connection_);
    }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool usable() const { return usable_; }
    xcb_atom_t atom(Atom which) const { return atoms_[which]; }

    // The managed top-level windows, lowest first; without a window manager, the children of
    // the root window.
    std::vector<xcb_window_t> topLevels() {
        // The stacking list comes first because it gives the lowest-first order. A list that is
        // missing or empty falls through to the next one, and then to the root's children from a
        // tree query, which the X server also lists bottom first.
        for (Atom list : {clientListStacking, clientList}) {
            auto windows = values<xcb_window_t>(root_, atom(list), XCB_ATOM_WINDOW);
            if (!windows.empty()) return windows;
        }
        auto tree =
            own(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
        if (!tree) return {};
        xcb_window_t* children = xcb_query_tree_children(tree.get());
        return {children, children + xcb_query_tree_children_length(tree.get())};
    }

    // A window without _NET_WM_PID gets no pid, which ofProcess never matches. `acceptsClose`
    // needs WM_DELETE_WINDOW to exist and to appear among the window's WM_PROTOCOLS.
    std::vector<TopLevel> describe(const std::vector<xcb_window_t>& windows) {
        // Every request first, then every reply: one round trip for the lot.
        struct Cookies {
            xcb_get_property_cookie_t pid, machine, protocols;
        };
        std::vector<Cookies> cookies;
        cookies.reserve(windows.size());
        for (xcb_window_t window : windows)
            cookies.push_back({request(window, atom(wmPid), XCB_ATOM_CARDINAL),
                               request(window, atom(wmClientMachine), XCB_ATOM_STRING),
                               request(window, atom(wmProtocols), XCB_ATOM_ATOM)});
        std::vector<TopLevel> out;
        for (std::size_t i = 0; i < windows.size(); ++i) {
            TopLevel top;
            top.window = windows[i];
            auto pid = read<std::uint32_t>(cookies[i].pid);
            if (!pid.empty()) top.pid = pid[0];
            auto machine = read<char>(cookies[i].machine);
            // Keeps the text up to the first NUL, or all of it when there is none; a missing
            // property leaves the machine empty.
            top.machine.assign(machine.begin(), std::find(machine.begin(), machine.end(), '\0'));
            auto protocols = read<xcb_atom_t>(cookies[i].protocols);
            top.acceptsClose = atom(wmDeleteWindow) != XCB_ATOM_NONE &&
                               std::find(protocols.begin(), protocols.end(),
                                         atom(wmDeleteWindow)) != protocols.end();
            out.push_back(std::move(top));
        }
        return out;
    }

    // Reads _NET_SUPPORTED afresh on each call. An atom that failed to intern counts as not
    // supported.
    bool supports(Atom hint) {
        auto hints = values<xcb_atom_t>(root_, atom(supported), XCB_ATOM_ATOM);
        return atom(hint) != XCB_ATOM_NONE &&
               std::find(hints.begin(), hints.end(), atom(hint)) != hints.end();
    }

    // A 32-bit client message; true when the server took it.
    bool send(xcb_window_t destination, xcb_window_t window, xcb_atom_t type, std::uint32_t mask,
              std::array<std::uint32_t, 5> data) {
        // propagate is 0 below, so the event goes only to clients selecting `mask` on
        // `destination`. With no mask it goes to the window's own client.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = type;
        std::copy(data.begin(), data.end(), event.data.data32);
        auto cookie = xcb_send_event_checked(connection_, 0, destination, mask,
                                             reinterpret_cast<const char*>(&event));
        // The checked send makes this wait for the server, so a bad window shows up here as an
        // error reply.
        auto error = own(xcb_request_check(connection_, cookie));
        return !error;
    }

    xcb_window_t root() const { return root_; }

  private:
    // The length counts 32-bit units, so this asks for up to 65536 of them (256 KiB). A delete
    // flag of 0 leaves the property in place.
    xcb_get_property_cookie_t request(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
        return xcb_get_property(connection_, 0, window, property, type, 0, 1 << 16);
    }

    // The format is in bits, so it must match the value's size: 32 for a uint32 or an atom, 8 for
    // char. With format 32, 12 bytes of value give three entries. A missing property (format 0),
    // an empty one, or a size mismatch all give an empty vector.
    template <typename Value> std::vector<Value> read(xcb_get_property_cookie_t cookie) {
        auto reply = own(xcb_get_property_reply(connection_, cookie, nullptr));
        if (!reply || reply->format == 0) return {};
        int bytes = xcb_get_property_value_length(reply.get());
        if (bytes <= 0 || static_cast<std::size_t>(reply->format / 8) != sizeof(Value)) return {};
        auto* begin = static_cast<const Value*>(xcb_get_property_value(reply.get()));
        return {begin, begin + static_cast<std::size_t>(bytes) / sizeof(Value)};
    }

    template <typename Value>
    std::vector<Value> values(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
        // An atom that failed to intern would name no property, so no request is sent for it.
        if (property == XCB_ATOM_NONE) return {};
        return read<Value>(request(window, property, type));
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    std::array<xcb_atom_t, atomCount> atoms_{};
    bool usable_ = false;
};

// One byte is kept back from gethostname so the result always ends in NUL, even when the name is
// cut short. Failure gives an empty name.
std::string hostname() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

} // namespace

// A pid of zero or less matches nothing. A window naming no machine is taken as this one's. For
// pid 1234 on host "a", a window with pid 1234 and no machine is kept, and one with pid 1234 on
// machine "b" is dropped.
std::vector<TopLevel> ofProcess(const std::vector<TopLevel>& windows, pid_t pid,
                                const std::string& host) {
    std::vector<TopLevel> out;
    if (pid <= 0) return out;
    for (const auto& window : windows)
        if (window.pid && *window.pid == static_cast<std::uint32_t>(pid) &&
            (window.machine.empty() || window.machine == host))
            out.push_back(window);
    return out;
}

// Sends WM_DELETE_WINDOW only to the windows that list it. The result is notAccepted when none of
// them lists it or every send failed, and done when at least one send went through.
Outcome requestClose(pid_t pid) {
    Display display;
    if (!display.usable()) return Outcome::noDisplay;
    auto windows = ofProcess(display.describe(display.topLevels()), pid, hostname());
    if (windows.empty()) return Outcome::noWindows;
    bool sent = false;
    for (const auto& window : windows)
        if (window.acceptsClose)
            sent |= display.send(window.window, window.window, display.atom(wmProtocols),
                                 XCB_EVENT_MASK_NO_EVENT,
                                 {display.atom(wmDeleteWindow), XCB_CURRENT_TIME, 0, 0, 0});
    return sent ? Outcome::done : Outcome::notAccepted;
}

// Requires the window manager to list _NET_ACTIVE_WINDOW in _NET_SUPPORTED. The request goes to
// the root with substructure masks, so the window manager gets it.
Outcome activate(pid_t pid) {
    Display display;
    if (!display.usable()) return Outcome::noDisplay;
    auto windows = ofProcess(display.describe(display.topLevels()), pid, hostname());
    if (windows.empty()) return Outcome::noWindows;
    if (!display.supports(activeWindow)) return Outcome::notAccepted;
    bool sent = false;
    // Source 2: a pager acting for the user, which focus-stealing prevention lets through.
    for (const auto& window : windows)
        sent |=
            display.send(display.root(), window.window, display.atom(activeWindow),
                         XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                         {2, XCB_CURRENT_TIME, 0, 0, 0});
    return sent ? Outcome::done : Outcome::notAccepted;
}

// Adds skip-taskbar and skip-pager to the window's _NET_WM_STATE, keeping its other states and
// never listing one twice. A null connection or window 0 does nothing.
void leaveOutOfTaskbar(xcb_connection_t* connection, std::uint32_t window) {
    if (!connection || !window) return;
    auto intern = [&](const char* name) {
        return xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    };
    auto stateCookie = intern("_NET_WM_STATE");
    auto taskbarCookie = intern("_NET_WM_STATE_SKIP_TASKBAR");
    auto pagerCookie = intern("_NET_WM_STATE_SKIP_PAGER");
    auto atomOf = [&](xcb_intern_atom_cookie_t cookie) {
        auto reply = own(xcb_intern_atom_reply(connection, cookie, nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    };
    const xcb_atom_t state = atomOf(stateCookie);
    const std::array<xcb_atom_t, 2> wanted{atomOf(taskbarCookie), atomOf(pagerCookie)};
    // Without the state atom nothing is written. A skip atom that failed to intern is simply left
    // out.
    if (state == XCB_ATOM_NONE) return;
    std::vector<xcb_atom_t> states;
    auto current = own(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 1024),
        nullptr));
    // Only a 32-bit list of atoms is kept. Anything else, or no property at all, starts from an
    // empty list; with 8 bytes of value, two states are kept.
    if (current && current->format == 32 && current->type == XCB_ATOM_ATOM) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(current.get()));
        states.assign(atoms, atoms + xcb_get_property_value_length(current.get()) / 4);
    }
    for (xcb_atom_t atom : wanted)
        if (atom != XCB_ATOM_NONE && std::find(states.begin(), states.end(), atom) == states.end())
            states.push_back(atom);
    // The merged list replaces the property whole.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(states.size()), states.data());
    xcb_flush(connection);
}

// A null name means $DISPLAY. xcb_connect returns a connection object even when it fails, and that
// object must still be disconnected.
bool displayAnswers() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    bool answers = !xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    return answers;
}

// Without $DISPLAY there is no connection. The screen number comes from the display name, so
// ":0.1" gives screen 1.
ScreenConnection connectToScreen() {
    ScreenConnection made;
    if (!std::getenv("DISPLAY")) return made;
    xcb_connection_t* connection = xcb_connect(nullptr, &made.screen);
    // A connection in error has no setup to read.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return made;
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Walks the roots to the screen's index. A number beyond the last root leaves `rem` at zero,
    // and the connection is dropped.
    for (int i = 0; i < made.screen && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(connection);
        return made;
    }
    made.connection = connection;
    made.root = screens.data->root;
    return made;
}

} // namespace bramwick::X11Windows
