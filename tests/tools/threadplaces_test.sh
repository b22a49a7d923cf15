#!/usr/bin/env bash
# Checks tools/threadplaces.sh on a small source folder: each way of making a
# thread outside archive/worker.cpp is named (file and line), and the uses of
# QThread that start nothing pass.
#   threadplaces_test.sh <path of threadplaces.sh>
set -euo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
src="$work/src"
mkdir -p "$src/archive" "$src/kit" "$src/nav"

# What starts nothing: the one place, QThread's static functions, a thread
# seen through a pointer or a reference, comments, other files.
cat >"$src/archive/worker.cpp" <<'CPP'
#include <thread>
void serve() { std::thread([] {}).detach(); }
CPP
cat >"$src/kit/uses.cpp" <<'CPP'
#include <QThread>
#include <QThreadStorage>
const int jobs = QThread::idealThreadCount();
bool onWindow(const QObject *o) { return QThread::currentThread() == o->thread(); }
QThread *owner(QObject *o) { return o->thread(); }
void moveTo(QObject *o, QThread &target) { o->moveToThread(&target); }
static QThreadStorage<int> cache;
void pause() { std::this_thread::yield(); }
// A QThread m_thread, a std::thread or new QThread would not do here.
QPointer<QObject> watched; std::vector<QThread *> seen;
CPP
printf 'std::thread t;\nQThread m_thread;\n' >"$src/nav/notes.txt"

if ! out="$(bash "$check" "$src" 2>&1)"; then
  echo "FAIL: a folder that starts no thread outside its place was refused:" >&2
  echo "$out" >&2
  exit 1
fi

# One probe per way of making a thread: its file, the line to be named and
# its text (a member is named where it is declared, not where it is started:
# "-" names nothing).
probes="$(cat <<'TABLE'
nav/member.h|3|class Saver : public QObject\n{\n    QThread m_thread;\n};
nav/member.cpp|-|void Saver::go() { m_thread.start(); }
nav/local.cpp|3|void load()\n{\n    QThread reader{};\n    reader.start();\n}
nav/makeunique.cpp|1|auto thread = std::make_unique<QThread>();
nav/uniqueptr.h|1|std::unique_ptr<QThread> m_thread;
nav/array.h|1|std::array<QThread, 2> m_readers;
nav/new.cpp|1|auto *thread = new QThread(this);
nav/derived.h|1|class Loader : public QThread
nav/derivedstruct.h|1|struct Loader final : QThread {
nav/std.cpp|1|std::thread([] {}).detach();
nav/jthread.cpp|1|std::jthread reader(read);
nav/async.cpp|1|auto f = std::async(std::launch::async, read);
nav/concurrent.cpp|1|QtConcurrent::run(read);
nav/pool.cpp|1|QThreadPool::globalInstance()->start(task);
nav/create.cpp|1|QThread::create(read)->start();
nav/pthread.cpp|1|pthread_create(&id, nullptr, read, nullptr);
nav/cthread.cpp|1|thrd_create(&id, read, nullptr);
TABLE
)"
while IFS='|' read -r file _ text; do
  printf '%b\n' "$text" >"$src/$file"
done <<<"$probes"
expected="$(awk -F'|' '$2 != "-" { print $1 ":" $2 }' <<<"$probes" | LC_ALL=C sort)"

set +e
out="$(bash "$check" "$src" 2>&1)"
code=$?
set -e
found="$(echo "$out" | sed -n 's/^\([^: ]*:[0-9]*\):.*/\1/p' | LC_ALL=C sort)"
if [ "$code" -ne 1 ] || [ "$found" != "$expected" ]; then
  echo "FAIL: exit code $code (1 expected); named:" >&2
  echo "$found" >&2
  echo "expected:" >&2
  echo "$expected" >&2
  exit 1
fi
echo "PASS"
