// Measures how long a window takes to answer, from outside the program: sends the window system's ping
// (_NET_WM_PING) to the window every 20 ms and waits for the answer, which the program's interface thread
// gives only when it gets round to its events. Prints "<wall ms> <answer ms>" per ping until SIGTERM.
//   bench_window_ping <window id>
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

volatile sig_atomic_t Stop = 0;

double NowMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

xcb_atom_t Atom(xcb_connection_t* x, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <window id>\n", argv[0]);
        return 2;
    }
    const xcb_window_t window = xcb_window_t(std::strtoul(argv[1], nullptr, 0));
    signal(SIGTERM, [](int) { Stop = 1; });
    signal(SIGINT, [](int) { Stop = 1; });
    setvbuf(stdout, nullptr, _IOLBF, 0);

    int screenNumber = 0;
    xcb_connection_t* x = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "cannot reach the display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const xcb_atom_t protocols = Atom(x, "WM_PROTOCOLS"), ping = Atom(x, "_NET_WM_PING");
    // The answer goes to the root window, to those listening for its structure (toolkits differ in which).
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    pollfd fd{xcb_get_file_descriptor(x), POLLIN, 0};
    for (uint32_t serial = 1; !Stop; ++serial) {
        const double sentAt = NowMs(CLOCK_MONOTONIC);
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols;
        message.data.data32[0] = ping;
        message.data.data32[1] = serial;
        message.data.data32[2] = window;
        xcb_send_event(x, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(x);

        bool answered = false;
        while (!answered && !Stop) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto* reply = reinterpret_cast<xcb_client_message_event_t*>(event);
                    if (reply->type == protocols && reply->data.data32[0] == ping &&
                        reply->data.data32[1] == serial)
                        answered = true;
                }
                std::free(event);
            }
            if (xcb_connection_has_error(x)) return 0; // the display has gone
            if (!answered) poll(&fd, 1, 50);
        }
        if (!answered) break;
        const double answerMs = NowMs(CLOCK_MONOTONIC) - sentAt;
        std::printf("%.0f %.2f\n", NowMs(CLOCK_REALTIME), answerMs);
        const double spent = NowMs(CLOCK_MONOTONIC) - sentAt;
        if (spent < 20) usleep(useconds_t((20 - spent) * 1000));
    }
    xcb_disconnect(x);
    return 0;
}
