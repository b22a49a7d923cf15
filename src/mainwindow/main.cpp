#include "mainwindow/main.h"

#include <QCloseEvent>

namespace {
Main *g_main = nullptr;
}

Main::Main(QWidget *parent) : QMainWindow(parent)
{
    g_main = this;
    setWindowTitle(QStringLiteral("Brovik Kartovex"));
    resize(1200, 760);
}

Main::~Main()
{
    if (g_main == this)
        g_main = nullptr;
}

Main *Main::instance() { return g_main; }

void Main::closeEvent(QCloseEvent *event)
{
    event->accept();
}
