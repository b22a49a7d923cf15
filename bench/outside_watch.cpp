// The screen watched from outside every program: reads each given region of
// the screen every millisecond and notes when its pixels change, until it is
// stopped (SIGTERM or SIGINT); then writes one line per change,
//
//   <seconds of the real-time clock> <region index> <hash of its pixels>
//
//   outside_watch OUT x,y,w,h [x,y,w,h ...]
//
// Used by bench/outside.py to see when the list's first rows and its totals
// line were drawn. Run it on processors of its own: a region read takes the
// X server's time too.
#ifdef KARTOVEX_BENCH_XCB
#include <xcb/xcb.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int) { g_stop = 1; }

struct Region
{
    int16_t x = 0, y = 0;
    uint16_t w = 0, h = 0;
    uint64_t last = 0;
};

uint64_t hashOf(const uint8_t *data, int size)
{
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < size; ++i)
        h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: outside_watch OUT x,y,w,h [x,y,w,h ...]\n");
        return 2;
    }
    std::vector<Region> regions;
    for (int i = 2; i < argc; ++i) {
        int x = 0, y = 0, w = 0, h = 0;
        if (std::sscanf(argv[i], "%d,%d,%d,%d", &x, &y, &w, &h) != 4 || w <= 0 || h <= 0) {
            std::fprintf(stderr, "not a region: %s\n", argv[i]);
            return 2;
        }
        regions.push_back({int16_t(x), int16_t(y), uint16_t(w), uint16_t(h), 0});
    }
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);

    std::vector<std::string> changes;
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    while (!g_stop) {
        std::vector<xcb_get_image_cookie_t> asked;
        for (const Region &r : regions)
            asked.push_back(xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, r.x, r.y, r.w, r.h, ~0u));
        timespec read{};
        clock_gettime(CLOCK_REALTIME, &read);
        for (size_t i = 0; i < regions.size(); ++i) {
            xcb_get_image_reply_t *image = xcb_get_image_reply(c, asked[i], nullptr);
            if (!image)
                continue;
            const uint64_t h = hashOf(xcb_get_image_data(image), xcb_get_image_data_length(image));
            std::free(image);
            if (h != regions[i].last) {
                char line[80];
                std::snprintf(line, sizeof line, "%ld.%09ld %zu %016llx\n", long(read.tv_sec), read.tv_nsec, i,
                              static_cast<unsigned long long>(h));
                changes.emplace_back(line);
                regions[i].last = h;
            }
        }
        next.tv_nsec += 1000000;
        if (next.tv_nsec >= 1000000000) {
            next.tv_nsec -= 1000000000;
            ++next.tv_sec;
        }
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec > next.tv_sec || (now.tv_sec == next.tv_sec && now.tv_nsec > next.tv_nsec))
            next = now; // a late read starts the next millisecond from now
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
    FILE *out = std::fopen(argv[1], "w");
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    for (const std::string &line : changes)
        std::fputs(line.c_str(), out);
    std::fclose(out);
    xcb_disconnect(c);
    return 0;
}
#else
#include <cstdio>

int main()
{
    std::fprintf(stderr, "outside_watch: built without XCB\n");
    return 2;
}
#endif
