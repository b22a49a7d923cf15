#pragma once
// The locale the editor's tests read and write numbers and dates in.
#include <QLocale>

inline const QLocale kUS(QLocale::English, QLocale::UnitedStates);
