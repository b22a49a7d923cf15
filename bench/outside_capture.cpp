// The statements a running program hands to SQLite, captured from outside
// it: loaded into the program with LD_PRELOAD, it gives every connection the
// program opens a trace callback, which writes one line per statement as it
// ends:
//
//   <end, seconds of the real-time clock> TAB <its time, ns> TAB <the
//   processor time its thread spent on it, ns> TAB <thread> TAB <connection>
//   TAB <the SQL, bound values written in>
//
//   LD_PRELOAD=build/bench/liboutside_capture.so OUTSIDE_CAPTURE=/tmp/sql.log build/kartovex
//
// A statement's time runs from its first step to its reset, as SQLite's own
// profile counts it, but to the nanosecond (SQLite counts whole ms). Each
// line is written at once, so a reader of the file sees a statement as soon
// as it ended. Used by bench/outside.py; the program itself sets no callback
// of its own while it runs for a user.
#include <sqlite3.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

namespace {

std::mutex g_lock;
int g_file = -1;

timespec now(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return t;
}

long long nsBetween(const timespec &from, const timespec &to)
{
    return (to.tv_sec - from.tv_sec) * 1000000000LL + (to.tv_nsec - from.tv_nsec);
}

// The statements under way on this thread (a statement may step another's
// callback: a few at most), with when each took its first step.
struct Started
{
    const void *stmt;
    timespec wall;
    timespec cpu;
};
thread_local Started t_started[16];
thread_local int t_count = 0;

int onTrace(unsigned type, void *, void *p, void *x)
{
    if (type == SQLITE_TRACE_STMT) {
        // Also called at each trigger's start, with a "-- ..." comment for
        // text: only a statement's first step starts its time. A statement
        // met again starts anew (its pointer may be a finalized one's).
        const char *text = static_cast<const char *>(x);
        if (text && text[0] == '-' && text[1] == '-')
            return 0;
        const Started started{p, now(CLOCK_MONOTONIC), now(CLOCK_THREAD_CPUTIME_ID)};
        for (int i = 0; i < t_count; ++i) {
            if (t_started[i].stmt == p) {
                t_started[i] = started;
                return 0;
            }
        }
        if (t_count < 16)
            t_started[t_count++] = started;
        return 0;
    }
    if (type != SQLITE_TRACE_PROFILE)
        return 0;
    const timespec endWall = now(CLOCK_MONOTONIC);
    const timespec endCpu = now(CLOCK_THREAD_CPUTIME_ID);
    const timespec end = now(CLOCK_REALTIME);
    // SQLite's own count (whole ms) where the start was not seen.
    long long wall = *static_cast<sqlite3_int64 *>(x);
    long long cpu = -1;
    for (int i = 0; i < t_count; ++i) {
        if (t_started[i].stmt == p) {
            wall = nsBetween(t_started[i].wall, endWall);
            cpu = nsBetween(t_started[i].cpu, endCpu);
            t_started[i] = t_started[--t_count];
            break;
        }
    }
    auto *stmt = static_cast<sqlite3_stmt *>(p);
    char *expanded = sqlite3_expanded_sql(stmt);
    const char *sql = expanded ? expanded : sqlite3_sql(stmt);
    char head[160];
    const int n = std::snprintf(head, sizeof head, "%ld.%09ld\t%lld\t%lld\t%ld\t%p\t", long(end.tv_sec), end.tv_nsec,
                                wall, cpu, long(syscall(SYS_gettid)), static_cast<void *>(sqlite3_db_handle(stmt)));
    std::string line(head, size_t(n));
    for (const char *c = sql; c && *c; ++c)
        line += (*c == '\n' || *c == '\t') ? ' ' : *c;
    line += '\n';
    sqlite3_free(expanded);
    const std::lock_guard lock(g_lock);
    for (size_t off = 0; g_file >= 0 && off < line.size();) {
        const ssize_t w = write(g_file, line.data() + off, line.size() - off);
        if (w <= 0)
            break;
        off += size_t(w);
    }
    return 0;
}

} // namespace

extern "C" int sqlite3_open_v2(const char *name, sqlite3 **db, int flags, const char *vfs)
{
    using Open = int (*)(const char *, sqlite3 **, int, const char *);
    static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "sqlite3_open_v2"));
    {
        const std::lock_guard lock(g_lock);
        if (g_file < 0) {
            if (const char *path = std::getenv("OUTSIDE_CAPTURE"))
                g_file = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        }
    }
    const int rc = real(name, db, flags, vfs);
    if (rc == SQLITE_OK && *db)
        sqlite3_trace_v2(*db, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, onTrace, nullptr);
    return rc;
}
