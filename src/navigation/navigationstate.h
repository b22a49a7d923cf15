#pragma once

#include <QDate>
#include <QStringList>

// What the navigation's share of Main keeps between its calls.
struct NavigationState
{
    QStringList BookOrder;          // folder codes by name, the order of the folder rows
    // The day the period and warranty rows are built for; invalid: today.
    QDate NavigationToday;
};
