#pragma once

#include <QDate>

// What the navigation controller keeps between its calls.
struct NavigationState
{
    // The day the period and warranty rows are built for; invalid: today.
    QDate NavigationToday;
};
