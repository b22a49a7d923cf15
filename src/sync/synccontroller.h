#pragma once

#include <QPointer>

#include "app/settings.h"
#include "archive/openingcheck.h"
#include "kit/windowcontroller.h"
#include "sync/syncport.h"

class QWidget;
class Worker;

// Synchronisation with another archive file: the File menu's command.
class SyncController : public WindowController, public SyncPort
{
    Q_OBJECT

public:
    SyncController(WindowShell &shell, ArchiveSession &session, ControllerPorts &ports);
    ~SyncController() override;


    // Picks the partner file and opens WinSync on it once its pages passed
    // the check (OpeningCheck), which runs off the window's thread with the
    // input held; refused (a beep) while the text index is rebuilt, a merge
    // waits to be saved or a partner is being checked.
    void SubDBSync();

    SyncSettings settings() const override { return m_settings; }
    void settingsRead(const SettingsValues &values) override { m_settings = values; }

private:
    // The chosen partner's pages are being checked.
    bool partnerChecking() const;
    // The partner's check answered: refused with its message, or, once its
    // version is checked (raised beside the window when earlier), WinSync
    // opened on it.
    void openPartner(const QString &chosen, const Result<OpeningCheck::Checked> &sound);

    QPointer<Worker> m_PartnerCheck; // the check under way (with its panel); null none
    SyncSettings m_settings = Settings::beforeReading();
};
