/*
 * Starts a private Xvfb server and talks to it over an XCB connection to list and close top-level
 * windows. Start launches the server, reads the display number it prints, connects, finds the root
 * window of the chosen screen and interns the atoms the other methods use. ShownWindows lists the
 * root's viewable children that carry a title, and both the title list and Close build on it.
 * Without XCB every method reports nothing and Start fails with a message.
 */
#include "XvfbDisplay.h"

#include <QStandardPaths>

#ifdef ODOLINK_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include <cstdlib>
#include <cstring>
#include <memory>

#ifdef ODOLINK_HAVE_XCB

// What the X calls need, kept out of the header so it does not pull in XCB: the connection, root
// window and interned atoms.
struct XvfbDisplay::Connection {
    xcb_connection_t* C = nullptr;
    xcb_window_t Root = 0;
    xcb_atom_t NetWmName = 0;
    xcb_atom_t Utf8 = 0;
    xcb_atom_t Protocols = 0;
    xcb_atom_t DeleteWindow = 0;
};

namespace {

// XCB replies are allocated with malloc and must be released with free; this owner does that on
// scope exit.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Asks the server for the atom of a name, creating it when absent because only_if_exists is 0;
// NONE when no reply comes.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Reads at most 1024 32-bit units of the property; empty when there is no reply or the property is
// not set.
QString textProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type) {
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 1024), nullptr), &std::free);
    if (!r || r->type == XCB_ATOM_NONE)
        return {};
    return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(r.get())),
                             xcb_get_property_value_length(r.get()));
}

} // namespace

// The client disconnects before the server is stopped, so the connection never outlives its
// display.
XvfbDisplay::~XvfbDisplay() {
    if (FConnection) {
        xcb_disconnect(FConnection->C);
        delete FConnection;
    }
    if (FServer.state() != QProcess::NotRunning) {
        FServer.terminate();
        if (!FServer.waitForFinished(5000)) {
            FServer.kill();
            FServer.waitForFinished();
        }
    }
}

bool XvfbDisplay::Start() {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        FError = QStringLiteral("no Xvfb (Debian package xvfb)");
        return false;
    }
    // The server picks a free display number and writes it on the descriptor given.
    FServer.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("1024x768x24")});
    QByteArray out;
    // With -displayfd 1 the server writes its display number on standard output once it accepts
    // connections, so reading up to the newline, with up to 10 s per wait, also waits for it to be
    // ready.
    while (!out.contains('\n') && FServer.waitForReadyRead(10000))
        out += FServer.readAllStandardOutput();
    if (!out.contains('\n')) {
        FError =
            QStringLiteral("Xvfb did not come up: ") + QString::fromLocal8Bit(FServer.readAllStandardError());
        return false;
    }
    // A server that printed 99 gives the name ":99".
    FName = u':' + QString::fromLatin1(out.trimmed());
    int screen = 0;
    xcb_connection_t* c = xcb_connect(FName.toLatin1().constData(), &screen);
    if (!c || xcb_connection_has_error(c)) {
        FError = QStringLiteral("cannot reach the display ") + FName;
        if (c)
            xcb_disconnect(c);
        return false;
    }
    FConnection = new Connection;
    FConnection->C = c;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // xcb_connect reports which screen the name selects; the iterator is advanced that many times
    // to reach that screen's root.
    for (int i = 0; i < screen && it.rem; ++i)
        xcb_screen_next(&it);
    FConnection->Root = it.data->root;
    FConnection->NetWmName = atom(c, "_NET_WM_NAME");
    FConnection->Utf8 = atom(c, "UTF8_STRING");
    FConnection->Protocols = atom(c, "WM_PROTOCOLS");
    FConnection->DeleteWindow = atom(c, "WM_DELETE_WINDOW");
    return true;
}

QStringList XvfbDisplay::ShownTitles() {
    QStringList titles;
    for (const Shown& s : ShownWindows())
        titles << s.Title;
    return titles;
}

bool XvfbDisplay::Close(const QString& title) {
    const QList<Shown> shown = ShownWindows();
    // Children come bottom first, so walking backwards meets the topmost match first.
    for (auto it = shown.crbegin(); it != shown.crend(); ++it) {
        if (it->Title != title)
            continue;
        // A WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, the request a window manager
        // sends for its close button; the window itself decides whether to close.
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = it->Window;
        ev.type = FConnection->Protocols;
        ev.data.data32[0] = FConnection->DeleteWindow;
        ev.data.data32[1] = XCB_CURRENT_TIME;
        // Flushing sends the event now, since no later reply would push it out.
        xcb_send_event(FConnection->C, 0, it->Window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&ev));
        xcb_flush(FConnection->C);
        return true;
    }
    return false;
}

QList<XvfbDisplay::Shown> XvfbDisplay::ShownWindows() const {
    QList<Shown> result;
    if (!FConnection)
        return result;
    const Connection* k = FConnection;
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(k->C, xcb_query_tree(k->C, k->Root), nullptr),
                                       &std::free);
    if (!tree)
        return result;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const xcb_window_t w = children[i];
        Reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(k->C, xcb_get_window_attributes(k->C, w), nullptr), &std::free);
        if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        // The UTF-8 _NET_WM_NAME is preferred and the older WM_NAME string is the fallback;
        // windows with neither are left out.
        QString title = textProperty(k->C, w, k->NetWmName, k->Utf8);
        if (title.isEmpty())
            title = textProperty(k->C, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        if (!title.isEmpty())
            result.append({w, title});
    }
    return result;
}

#else

struct XvfbDisplay::Connection {};

XvfbDisplay::~XvfbDisplay() = default;

bool XvfbDisplay::Start() {
    FError = QStringLiteral("built without the X client library (Debian package libxcb1-dev)");
    return false;
}

QStringList XvfbDisplay::ShownTitles() {
    return {};
}

bool XvfbDisplay::Close(const QString&) {
    return false;
}

QList<XvfbDisplay::Shown> XvfbDisplay::ShownWindows() const {
    return {};
}

#endif
