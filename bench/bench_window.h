#pragma once

// What bench_window.cpp lends the cases of the program's other files.

class Main;

// The main window on the benchmark archive (a copy in a temporary data
// folder), started once for the whole program; null when it did not open.
Main *benchWindow();
