/*
 * Fills a SettingsValues with hand-picked values, none of them zero or empty, for tests that store
 * settings and read them back and compare the result field by field. The values include a negative
 * coordinate, a negative number, a list of sub-options and texts with markup characters, an
 * ampersand, commas, spaces and a non-ASCII letter, so each needs to survive writing and reading
 * unchanged.
 */
#pragma once

#include <QRect>
#include <QString>

#include "app/settings.h"

// Values that differ from every default, with characters that need care.
inline SettingsValues unusualValues()
{
    SettingsValues v;
    v.MainFrame = QRect(-12, 40, 1500, 900);
    v.MainSepV = 300;
    v.MainMax = true;
    v.IconAndText = true;
    v.DisplayMode = 2;
    v.SliderSizeM1 = 200;
    v.SliderSizeM2 = 400;
    v.DelFilesInScanFolder = false;
    v.InverseSortDirection = false;
    v.InverseSortDirectionScan = true;
    v.SelectFirstFile = false;
    v.ShowPreview = false;
    v.AutoResizingPreview = false;
    v.PreviewSize = 333;
    v.RadioTotalItems = 1;
    v.DoubleClickOption = 2;
    // Tag-like text and an ampersand: the value reads back whole only if stored text is escaped.
    v.ExportFormat = QStringLiteral("a&b<key>c</string>d>#SU");
    v.DefaultSort = 5;
    v.DefaultSortScan = 1;
    v.FirstDayOfWeek = 0;
    v.UseSystemShare = false;
    // A negative number, so a stored value that has lost its sign shows up.
    v.MailClient = -1;
    v.DisplaySearchList = true;
    v.UseDefaultDBPath = true;
    v.SearchAll = true;
    v.DataAnalysis = false;
    v.PreviewOption = {false, true, false, true, true};
    v.DBPath = QStringLiteral("/home/u/Archives & more");
    v.LastOpenDB = QStringLiteral("Büro <2024>.kartovexdb");
    v.DBSyncPath = QStringLiteral("/media/usb/sync");
    v.ScanAppPath = QStringLiteral("/usr/bin/xsane");
    v.ScanPath = QStringLiteral("/home/u/Scans, neu");
    v.Currency = {QStringLiteral("EUR"), QStringLiteral("CHF"), QStringLiteral("usd")};
    v.AutoFitToPrint = false;
    v.LastIndexUpdate = QStringLiteral("2024-02-29");
    v.DontDisplayMSG = true;
    return v;
}
