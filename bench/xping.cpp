// The window's answers measured from outside the process: pings the first
// top-level window of a process (_NET_WM_PID) every 5 ms with _NET_WM_PING
// from the moment it appears, and times each answer. A window's thread that
// is busy answers late, so the longest wait is the longest freeze the user
// could have met, whatever froze it.
//
//   xping PID SECONDS [SKIP_MS]
//     waits up to 60 s for the window, pings it SECONDS long, ignores the
//     answers to pings sent in the first SKIP_MS ms; prints every wait over
//     16 ms and, last, "LONGEST <ms> at <ms after the window appeared>".
//
// A virtual machine whose host holds back all its processors at once (a
// host that caps the machine's share of time does so when it is busy) stops
// every program in it, the pinger too: the pinger, which wakes every
// millisecond, sees the stop as a gap in its own waking. Each wait says how
// much of it the whole machine stood still, and a last line gives the
// longest wait without those stops: what the program itself held.
// A host may also hold back one processor alone. With XPING_WATCH_CPUS=0,1
// (the program's processors) a watcher on each, at the first real-time
// priority, wakes every millisecond; a waking over 3 ms late is a stop of
// that processor, named in each wait it falls within. The watchers also
// keep those processors from sleeping: where the host is slow to wake a
// sleeping processor of its machine, the waits measured with them leave
// that wake-up out.
//
// Run it beside the program, e.g. the start of the real window:
//   taskset -c 6,7 build/kartovex & bench/xping $! 8
// Give it a display that lives on as a desktop session does (Xvfb -noreset):
// a server whose last client has left starts afresh, and the next program's
// first window then waits for the server's own first-time work (its screen
// memory made again, its cursors and extensions set up).
#ifdef KARTOVEX_BENCH_XCB
#include <xcb/xcb.h>

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

double now();

// One processor's stops, seen by a thread that wakes on it every millisecond.
class CpuWatch
{
public:
    explicit CpuWatch(int cpu) : m_cpu(cpu), m_thread([this] { run(); }) {}
    ~CpuWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    // How long this processor stood still within [from, to].
    double stoppedWithin(double from, double to)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        double stopped = 0;
        for (const auto &[begin, end] : m_stops)
            stopped += std::max(0.0, std::min(end, to) - std::max(begin, from));
        return stopped;
    }
    int cpu() const { return m_cpu; }

private:
    void run()
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(m_cpu, &set);
        pthread_setaffinity_np(pthread_self(), sizeof set, &set);
        sched_param priority{};
        priority.sched_priority = 1;
        if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority) != 0)
            std::fprintf(stderr, "the watcher of processor %d runs without real-time priority\n", m_cpu);
        double last = now();
        while (!m_stop) {
            const timespec pause{0, 1000000};
            nanosleep(&pause, nullptr);
            const double t = now();
            if (t - last > 3) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_stops.emplace_back(last + 1, t);
            }
            last = t;
        }
    }

    int m_cpu;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<std::pair<double, double>> m_stops;
    std::thread m_thread;
};

double now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T> Reply<T> reply(T *r) { return Reply<T>(r, &std::free); }

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    const auto r = reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The top-level window of `pid` that takes pings; 0 none yet.
xcb_window_t findWindow(xcb_connection_t *c, xcb_window_t root, uint32_t pid, xcb_atom_t pidAtom,
                        xcb_atom_t protocols, xcb_atom_t ping)
{
    const auto tree = reply(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree)
        return 0;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const auto owner = reply(xcb_get_property_reply(
            c, xcb_get_property(c, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        if (!owner || xcb_get_property_value_length(owner.get()) != 4
            || *static_cast<const uint32_t *>(xcb_get_property_value(owner.get())) != pid)
            continue;
        const auto taken = reply(xcb_get_property_reply(
            c, xcb_get_property(c, 0, children[i], protocols, XCB_ATOM_ATOM, 0, 32), nullptr));
        if (!taken)
            continue;
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(taken.get()));
        for (int k = 0; k < xcb_get_property_value_length(taken.get()) / 4; ++k)
            if (atoms[k] == ping)
                return children[i];
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: xping PID SECONDS [SKIP_MS]\n");
        return 2;
    }
    const auto pid = uint32_t(std::atoi(argv[1]));
    const double seconds = std::atof(argv[2]);
    const double skip = argc > 3 ? std::atof(argv[3]) : 0;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(c, "_NET_WM_PING");
    // The answers go to the root window.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    const double began = now();
    xcb_window_t window = 0;
    while (!window && now() - began < 60000) {
        window = findWindow(c, screen->root, pid, pidAtom, protocols, ping);
        if (!window) {
            const timespec pause{0, 1000000};
            nanosleep(&pause, nullptr);
        }
    }
    if (!window) {
        std::fprintf(stderr, "no window of process %u\n", pid);
        return 1;
    }
    const double found = now();
    // The system's monotonic clock (as /proc/uptime) tells other steps' times apart.
    std::printf("window 0x%x found %.1f ms after the pinger began, at %.1f ms of the monotonic clock\n", window,
                found - began, found);
    std::fflush(stdout);

    std::vector<double> sent{0}; // by serial, from 1
    // The machine's stops: gaps of over 3 ms in the pinger's own waking.
    std::vector<std::pair<double, double>> stops;
    const auto stoppedWithin = [&stops](double from, double to) {
        double stopped = 0;
        for (const auto &[begin, end] : stops)
            stopped += std::max(0.0, std::min(end, to) - std::max(begin, from));
        return stopped;
    };
    std::vector<std::unique_ptr<CpuWatch>> watches;
    if (const char *cpus = std::getenv("XPING_WATCH_CPUS")) {
        for (const char *p = cpus; *p;) {
            char *end = nullptr;
            const long cpu = std::strtol(p, &end, 10);
            if (end == p)
                break;
            watches.push_back(std::make_unique<CpuWatch>(int(cpu)));
            p = *end == ',' ? end + 1 : end;
        }
    }
    uint32_t answered = 0;
    double longest = 0, longestAt = 0, next = found, woke = found;
    double own = 0, ownAt = 0;
    bool gone = false;
    while (!gone && now() - found < seconds * 1000 && !xcb_connection_has_error(c)) {
        const double t = now();
        if (t - woke > 3)
            stops.emplace_back(woke, t);
        woke = t;
        if (t >= next) {
            xcb_client_message_event_t e{};
            e.response_type = XCB_CLIENT_MESSAGE;
            e.format = 32;
            e.window = window;
            e.type = protocols;
            e.data.data32[0] = ping;
            e.data.data32[1] = uint32_t(sent.size());
            e.data.data32[2] = window;
            sent.push_back(t);
            xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&e));
            xcb_flush(c);
            next = t + 5;
        }
        pollfd wake{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&wake, 1, 1);
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            const auto held = reply(event);
            // The window closed: its last pings are no freeze.
            if ((event->response_type & 0x7f) == XCB_DESTROY_NOTIFY
                && reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window == window) {
                gone = true;
                break;
            }
            if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
                continue;
            const auto *m = reinterpret_cast<const xcb_client_message_event_t *>(event);
            const uint32_t serial = m->data.data32[1];
            if (m->data.data32[0] != ping || serial >= sent.size() || serial <= answered)
                continue;
            answered = serial;
            const double got = now();
            const double wait = got - sent[serial];
            const double at = sent[serial] - found;
            if (at < skip)
                continue;
            // A stop that is still going on is seen only at the next waking.
            if (got - woke > 3)
                stops.emplace_back(woke, got);
            woke = got;
            const double stopped = stoppedWithin(sent[serial], got);
            if (wait > longest) {
                longest = wait;
                longestAt = at;
            }
            if (wait - stopped > own) {
                own = wait - stopped;
                ownAt = at;
            }
            if (wait > 16) {
                std::printf("wait %.1f ms, sent %.1f ms after the window appeared", wait, at);
                if (stopped > 0)
                    std::printf(" (the machine stood still %.1f ms of it)", stopped);
                for (const auto &watch : watches) {
                    const double held = watch->stoppedWithin(sent[serial], got);
                    if (held > 0)
                        std::printf(" (processor %d stood still %.1f ms of it)", watch->cpu(), held);
                }
                std::printf("\n");
                std::fflush(stdout);
            }
        }
    }
    // A ping still unanswered at the end waits as long as it has so far.
    if (!gone && answered + 1 < sent.size() && sent[answered + 1] - found >= skip && now() - sent[answered + 1] > longest) {
        longest = now() - sent[answered + 1];
        longestAt = sent[answered + 1] - found;
        std::printf("unanswered %.1f ms, sent %.1f ms after the window appeared\n", longest, longestAt);
    }
    std::printf("LONGEST %.1f ms at %.1f ms (%zu pings, %u answered)\n", longest, longestAt, sent.size() - 1,
                answered);
    double stoppedAll = 0, stoppedLongest = 0;
    for (const auto &[begin, end] : stops) {
        stoppedAll += end - begin;
        stoppedLongest = std::max(stoppedLongest, end - begin);
    }
    std::printf("MACHINE STOPS %zu, %.1f ms in all, the longest %.1f ms\n", stops.size(), stoppedAll, stoppedLongest);
    std::printf("LONGEST WITHOUT THEM %.1f ms at %.1f ms\n", own, ownAt);
    xcb_disconnect(c);
    return 0;
}
#else
#include <cstdio>

int main()
{
    std::fprintf(stderr, "xping was built without the xcb headers\n");
    return 2;
}
#endif
