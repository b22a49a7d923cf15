#pragma once

// What bench_window.cpp lends the cases of the program's other files.

#include <QString>
#include <QStringList>

class Main;

// The main window on the benchmark archive (a copy in a temporary data
// folder), started once for the whole program; null when it did not open.
Main *benchWindow();

// Ten hard links of the archive `other` in the archive folder, named
// <prefix>01..10; empty when a link could not be made.
QStringList linkTenArchives(const QString &other, const QString &prefix);

// The search field's mode: full-text search (SearchAll) or metadata.
void useFullTextSearch(Main *m, bool fullText);

// The generated archive the window's archive is a copy of.
QString benchSource();

// The reference of the last record of `file`: a search for it passes over
// every row.
QString lastReference(const QString &file);

// How long the host held `processor` still within [from, to] (steady clock,
// ms), as the watchers saw it; whether they watch (KARTOVEX_BENCH_HOST_STOPS).
double hostStoppedWithin(int processor, double from, double to);
bool hostStopsWatched();
