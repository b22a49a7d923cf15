#pragma once

#include <QStringList>

// What the navigation controller keeps between its calls.
struct NavigationState
{
    // The folders the navigation rows were built from: the code, grouping
    // and colour of each, sorted.
    QStringList BookShape;
};
