#pragma once

#include <QDate>

// What the navigation's share of Main keeps between its calls.
struct NavigationState
{
    // The day the period and warranty rows are built for; invalid: today.
    QDate NavigationToday;
};
