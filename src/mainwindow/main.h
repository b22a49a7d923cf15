#pragma once

#include <QMainWindow>

#include <memory>

#include "archive/database.h"

// The main window: the hub that holds the shared state of the open archive and
// every control of the window. Each subsystem folder defines its own share of
// the methods (main_<folder>.cpp); the groups below follow those folders.
class Main : public QMainWindow
{
    Q_OBJECT

public:
    explicit Main(QWidget *parent = nullptr);
    ~Main() override;

    // The one main window of the application (null before it is made).
    static Main *instance();

    // --- archive: the shared connection to the open archive (main thread only)
    std::unique_ptr<Database> db = std::make_unique<Database>();

protected:
    void closeEvent(QCloseEvent *event) override;
};
