#pragma once

#include <QDate>
#include <QStringList>

// What the navigation controller keeps between its calls.
struct NavigationState
{
    // The day the period and warranty rows are built for; invalid: today.
    QDate NavigationToday;
    // The folders the navigation rows were built from: the code, grouping
    // and colour of each, sorted.
    QStringList BookShape;
};
