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

    // --- app: start-up, settings (Configurations.plist), shutdown, error report

    // --- archive: the open archive, its creation, opening, upgrades, backup and restore
    // The shared connection to the open archive (main thread only).
    std::unique_ptr<Database> db = std::make_unique<Database>();

    // --- mainwindow: shell, pages, layout, menus, commands

    // --- doclist: the document list, its query, totals, captions

    // --- navigation: navigation list, trash, folders

    // --- editor: date picker, record editor, suggestions, tags

    // --- intake: intake list, scan folder, document files, text index

    // --- viewer: document view and preview panel

    // --- search: search field, modes, other archives

    // --- output: export, print, share, copy to another archive

    // --- preferences

    // --- sync

protected:
    void closeEvent(QCloseEvent *event) override;
};
