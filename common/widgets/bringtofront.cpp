#include "bringtofront.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>

namespace ravell {

namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
  xcb_atom_t atom = XCB_ATOM_NONE;
  if (reply) atom = reply->atom;
  std::free(reply);
  return atom;
}

// Qt asks for the focus with the time of the last event it saw, and the X
// server (or a window manager that prevents focus stealing) refuses that once
// the user has focused another program since. The user started the program
// again, so it asks as a task bar does, which a window manager lets through;
// without a window manager it takes the focus itself.
void ActivateOnX11(QWidget* window) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return;
  xcb_connection_t* connection = x11->connection();
  const auto id = static_cast<xcb_window_t>(window->winId());
  xcb_query_tree_reply_t* tree =
      xcb_query_tree_reply(connection, xcb_query_tree(connection, id), nullptr);
  if (!tree) return;
  const xcb_window_t root = tree->root;
  std::free(tree);

  xcb_get_property_reply_t* check = xcb_get_property_reply(
      connection,
      xcb_get_property(connection, 0, root, Atom(connection, "_NET_SUPPORTING_WM_CHECK"),
                       XCB_ATOM_WINDOW, 0, 1),
      nullptr);
  const bool window_manager = check && xcb_get_property_value_length(check) > 0;
  std::free(check);
  if (window_manager) {
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = Atom(connection, "_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 2;  // from a task bar: the user's own request
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
  } else {
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
  }
  xcb_flush(connection);
}

void Activate(QWidget* window) {
  window->raise();
  window->activateWindow();
  ActivateOnX11(window);
}

}  // namespace

void BringToFront(QWidget* window) {
  if (window) {
    // Keeps a maximised window maximised.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    Activate(window);
  }
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window) {
    Activate(modal);
  }
}

}  // namespace ravell
