// Starts a program and tells when its window is mapped, watching the X
// server's events instead of looking again and again: a look per few
// milliseconds by a tool of its own would take processor time from the
// program timed. tools/windowready.sh times the programs with it.
//
//   mapwatch <title pattern> <program> [arguments...]
//
// Once a top-level window whose title matches the pattern (ECMAScript) is
// mapped, prints "<pid> <start> <mapped>" (the program's pid, then
// CLOCK_MONOTONIC in microseconds just before the program was started and
// when the event came) and ends, leaving the program running. Ends with 1
// when the program ends first or a minute passes without the window.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <regex>
#include <string>

namespace {

long long MonotonicMicroseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000LL + now.tv_nsec / 1000;
}

xcb_atom_t Atom(xcb_connection_t* x, const char* name) {
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, std::strlen(name), name), nullptr),
      &std::free);
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::string Property(xcb_connection_t* x, xcb_window_t window, xcb_atom_t property) {
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(
          x, xcb_get_property(x, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr),
      &std::free);
  if (!reply) return {};
  return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                     static_cast<size_t>(xcb_get_property_value_length(reply.get())));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: mapwatch <title pattern> <program> [arguments...]\n");
    return 2;
  }
  const std::regex title(argv[1]);
  xcb_connection_t* x = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(x)) {
    std::fprintf(stderr, "mapwatch: no X display\n");
    return 2;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
  const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &events);
  const xcb_atom_t net_wm_name = Atom(x, "_NET_WM_NAME");
  xcb_flush(x);

  const long long start = MonotonicMicroseconds();
  const pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    close(xcb_get_file_descriptor(x));
    // Its output is not this one's answer.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    execvp(argv[2], argv + 2);
    std::perror("mapwatch: exec");
    _exit(127);
  }
  pollfd wait_for{xcb_get_file_descriptor(x), POLLIN, 0};
  for (;;) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
      const long long when = MonotonicMicroseconds();
      const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY;
      const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
      std::free(event);
      if (!mapped) continue;
      std::string name = Property(x, window, net_wm_name);
      if (name.empty()) name = Property(x, window, XCB_ATOM_WM_NAME);
      if (std::regex_search(name, title)) {
        std::printf("%d %lld %lld\n", static_cast<int>(pid), start, when);
        return 0;
      }
    }
    if (xcb_connection_has_error(x)) return 1;
    if (waitpid(pid, nullptr, WNOHANG) == pid) return 1;
    if (MonotonicMicroseconds() - start > 60000000LL) {
      kill(pid, SIGTERM);
      return 1;
    }
    poll(&wait_for, 1, 100);
  }
}
