#!/usr/bin/env bash
# Checks tools/threadplaces.sh on a small project of its own, built as it
# is and as a unity build: each way of making or starting a thread outside
# archive/worker.cpp is named (the unit that makes it), a source of another
# extension is refused, and the uses of QThread that start nothing pass.
#   threadplaces_test.sh <path of threadplaces.sh>
set -euo pipefail
check="$1"
source "$(dirname "${BASH_SOURCE[0]}")/expect.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
project="$work/project"
mkdir -p "$project/src/archive" "$project/src/kit" "$project/src/nav"

# Qt's thread classes as Qt declares what the probes call, so that the
# probes build in moments: the check reads only the names objects call.
# One probe includes Qt's own header, which holds the same names.
cat >"$project/src/kit/qtthreads.h" <<'CPP'
#pragma once
class QThread;
class QObject
{
public:
    QThread *thread() const;
    void moveToThread(QThread *thread);
};
class QRunnable
{
public:
    virtual ~QRunnable();
    virtual void run() = 0;
};
class QThread : public QObject
{
public:
    enum Priority { InheritPriority = 7 };
    explicit QThread(QObject *parent = nullptr);
    virtual ~QThread();
    void start(Priority priority = InheritPriority);
    bool wait(unsigned long time = ~0UL);
    static QThread *currentThread();
    static int idealThreadCount();
    template <typename Function> static QThread *create(Function &&f) { return createThreadImpl(+f); }

protected:
    virtual void run();

private:
    static QThread *createThreadImpl(void (*function)());
};
class QThreadPool
{
public:
    static QThreadPool *globalInstance();
    void start(QRunnable *runnable, int priority = 0);
};
template <typename T> class QThreadStorage
{
public:
    T localData();
};
CPP

# What starts nothing: the one place, QThread's static functions, a thread
# seen through a pointer or a reference, comments and strings, a class with
# a QThread member that nothing makes, a function of a library found by its
# name, other files.
cat >"$project/src/archive/worker.cpp" <<'CPP'
#include "kit/qtthreads.h"
#include <thread>
void serve(QObject *owner)
{
    std::thread([] {}).detach();
    (new QThread(owner))->start();
}
CPP
cat >"$project/src/kit/uses.cpp" <<'CPP'
#include "kit/qtthreads.h"
#include <dlfcn.h>
#include <thread>
#include <vector>
const int jobs = QThread::idealThreadCount();
bool onWindow(const QObject *o) { return QThread::currentThread() == o->thread(); }
QThread *owner(QObject *o) { return o->thread(); }
void moveTo(QObject *o, QThread &target) { o->moveToThread(&target); }
static QThreadStorage<int> cache;
int cached() { return cache.localData(); }
void rest() { std::this_thread::yield(); }
// A QThread m_thread, a std::thread or new QThread would not do here.
const char *note = "std::thread t; new QThread; QThreadPool";
// A library's function found by name, and a maker's name within a sentence.
void *found(void *lib) { return dlsym(lib, "xcb_intern_atom"); }
const char *why = "pthread_create failed";
struct Unmade { QThread m_thread; };
std::vector<QThread *> seen;
CPP
printf 'std::thread t;\nQThread m_thread;\n' >"$project/src/nav/notes.txt"

# One probe per way of making or starting a thread, each in a unit of its
# own: its file and its text ("@" stands for a line break), put in a
# namespace of its own so that a unity build takes them together.
probes="$(cat <<'TABLE'
nav/member.cpp|Saver::Saver() = default;
nav/alias.cpp|using Thread = QThread;@struct Saver { Thread m_thread; };@void save() { Saver saver; }
nav/split.cpp|struct Saver {@    QThread@        m_thread;@};@void save() { Saver saver; }
nav/local.cpp|void load()@{@    QThread reader{};@    reader.start();@    reader.wait();@}
nav/makeunique.cpp|auto thread = std::make_unique<QThread>();
nav/array.cpp|std::array<QThread, 2> readers;
nav/new.cpp|QThread *make(QObject *o) { return new QThread(o); }
nav/qt.cpp|void go(QObject *o) { (new QThread(o))->start(); }
nav/nothrow.cpp|QThread *make() { return new (std::nothrow) QThread; }
nav/start.cpp|void go(QThread *thread) { thread->start(); }
nav/derived.cpp|class Loader :@    public QThread@{@};@Loader loader;
nav/derivedstruct.cpp|struct Loader final : QThread { void run() override {} };@Loader loader;
nav/std.cpp|void go() { const char *url = "http://example.org"; std::thread([url] {}).detach(); }
nav/stdspace.cpp|void go() { std:: thread([] {}).detach(); }
nav/namespace.cpp|using namespace std;@void go() { thread t([] {}); t.join(); }
nav/jthread.cpp|void go() { std::jthread reader([] {}); }
nav/async.cpp|auto go() { return std::async(std::launch::async, [] { return 1; }); }
nav/pool.cpp|void go(QRunnable *task) { QThreadPool::globalInstance()->start(task); }
nav/create.cpp|void go() { QThread::create([] {})->start(); }
nav/pthread.cpp|void *run(void *) { return nullptr; }@void go() { pthread_t id; pthread_create(&id, nullptr, run, nullptr); }
nav/cthread.cpp|int run(void *) { return 0; }@void go() { thrd_t id; thrd_create(&id, run, nullptr); }
nav/timer.cpp|void tick(sigval) {}@int go()@{@    timer_t id;@    sigevent e{};@    e.sigev_notify = SIGEV_THREAD;@    e.sigev_notify_function = tick;@    return timer_create(CLOCK_MONOTONIC, &e, &id);@}
nav/lookup.cpp|using Create = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);@auto go() { return reinterpret_cast<Create>(dlsym(RTLD_DEFAULT, "pthread_create")); }
nav/clone.cpp|char stack[1 << 16];@int run(void *) { return 0; }@int go() { return clone(run, stack + sizeof stack, CLONE_VM | CLONE_SIGHAND | CLONE_THREAD, nullptr); }
TABLE
)"
printf 'namespace probe_member {\nstruct Saver\n{\n    Saver();\n    QThread m_thread;\n};\n}\n' >"$project/src/nav/member.h"
printf '#include "kit/qtthreads.h"\n#include "nav/member.h"\n' >"$project/src/nav/member.cpp"
sources="src/archive/worker.cpp src/kit/uses.cpp"
while IFS='|' read -r file text; do
  name="$(basename "$file" .cpp)"
  case "$name" in
    qt) echo '#include <QThread>' ;;
    *) echo '#include "kit/qtthreads.h"' ;;
  esac >>"$project/src/$file"
  case "$name" in
    std | stdspace | namespace | jthread) echo '#include <thread>' ;;
    async) echo '#include <future>' ;;
    makeunique) echo '#include <memory>' ;;
    array) echo '#include <array>' ;;
    nothrow) echo '#include <new>' ;;
    pthread) echo '#include <pthread.h>' ;;
    cthread) echo '#include <threads.h>' ;;
    timer) printf '#include <signal.h>\n#include <time.h>\n' ;;
    lookup) printf '#include <dlfcn.h>\n#include <pthread.h>\n' ;;
    clone) echo '#include <sched.h>' ;;
  esac >>"$project/src/$file"
  { echo "namespace probe_$name {"; printf '%s\n' "$text" | tr '@' '\n'; echo "}"; } >>"$project/src/$file"
  sources+=" src/$file"
done <<<"$probes"
printf 'void go() { std::thread([] {}).detach(); }\n' >"$project/src/nav/other.cc"

# One library of them all.
cat >"$project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.16)
project(probe CXX)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
find_package(Qt6 REQUIRED COMPONENTS Core)
add_library(probe STATIC $sources)
target_include_directories(probe PRIVATE \${PROJECT_SOURCE_DIR}/src)
target_link_libraries(probe PRIVATE Qt6::Core)
CMAKE

# Runs the check on `build`: it must name exactly the units of `expected`
# and refuse nav/other.cc.
expect() {
  run_check "$1"
  expect_named "$1" "$(sed -n -e 's/^\([a-z]*\/[a-z]*\.cpp\): .*/\1/p' -e '/^nav\/other\.cc$/p' <<<"$out" | LC_ALL=C sort)" \
    "$(printf '%s\n' "$2" nav/other.cc | LC_ALL=C sort)"
}

cmake -S "$project" -B "$work/build" -G Ninja >/dev/null
expect "$work/build" "$(awk -F'|' '{ print $1 }' <<<"$probes" | LC_ALL=C sort)"

# A unity build compiles the files in batches: worker.cpp shares its unit
# with two probes, which are named all the same.
sed -i 's|add_library(probe STATIC .*|add_library(probe STATIC src/archive/worker.cpp src/kit/uses.cpp src/nav/alias.cpp src/nav/std.cpp)|' \
  "$project/CMakeLists.txt"
cmake -S "$project" -B "$work/unity" -G Ninja -DCMAKE_UNITY_BUILD=ON >/dev/null
expect "$work/unity" "nav/alias.cpp
nav/std.cpp"

# Without the probes and the other file, the project passes.
rm "$project/src/nav/other.cc"
sed -i 's|add_library(probe STATIC .*|add_library(probe STATIC src/archive/worker.cpp src/kit/uses.cpp)|' "$project/CMakeLists.txt"
if ! out="$(bash "$check" "$work/unity" 2>&1)"; then
  echo "FAIL: a project that starts no thread outside its place was refused:" >&2
  echo "$out" >&2
  exit 1
fi
echo "PASS"
