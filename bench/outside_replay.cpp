// The bare side of an action measured from outside: the statements a
// program ran (one a line, as bench/outside_capture.cpp wrote them), run one
// after the other on one warm bare connection to the same file, set as the
// program's readers are and read as they read (BenchData::openBare and
// bareStatement). Prints each statement's median time in ms over the runs,
// one a line, so that a caller can add up the ones it needs.
//
//   outside_replay FILE STATEMENTS RUNS mapped|plain [PAUSE_MS]
//
// Two runs warm the connection first. With PAUSE_MS, each timed run comes
// after that long a pause, as a user's action comes after a pause. A
// statement that fails is named and the exit code is 1: its time is no
// figure.
#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "benchdata.h"

int main(int argc, char **argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: outside_replay FILE STATEMENTS RUNS mapped|plain [PAUSE_MS]\n");
        return 2;
    }
    QFile input(QString::fromLocal8Bit(argv[2]));
    if (!input.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 2;
    }
    QStringList statements;
    QTextStream in(&input);
    while (!in.atEnd())
        statements << in.readLine();
    const int runs = std::max(1, std::atoi(argv[3]));
    const std::string kind = argv[4];
    if (kind != "mapped" && kind != "plain") {
        std::fprintf(stderr, "neither mapped nor plain: %s\n", argv[4]);
        return 2;
    }
    const bool mapped = kind == "mapped";
    const int pause = argc > 5 ? std::atoi(argv[5]) : 0;
    sqlite3 *db = BenchData::openBare(QString::fromLocal8Bit(argv[1]), mapped);
    if (!db) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    using Clock = std::chrono::steady_clock;
    std::vector<std::vector<double>> times(size_t(statements.size()));
    bool failed = false;
    for (int run = -2; run < runs && !failed; ++run) {
        if (run >= 0 && pause > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        for (qsizetype i = 0; i < statements.size(); ++i) {
            const auto start = Clock::now();
            if (BenchData::bareStatement(db, statements[i]) < 0) {
                std::fprintf(stderr, "statement %lld fails: %s: %s\n", static_cast<long long>(i + 1),
                             sqlite3_errmsg(db), qPrintable(statements[i].left(200)));
                failed = true;
                break;
            }
            if (run >= 0)
                times[size_t(i)].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    }
    if (failed) {
        sqlite3_close(db);
        return 1;
    }
    for (std::vector<double> &t : times) {
        std::nth_element(t.begin(), t.begin() + t.size() / 2, t.end());
        std::printf("%.4f\n", t[t.size() / 2]);
    }
    sqlite3_close(db);
    return 0;
}
