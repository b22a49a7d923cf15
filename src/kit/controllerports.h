/*
 * Gathers one pointer per controller port, each null until the controllers are made. Because the
 * port types are only forward-declared, including this header does not pull in the ports' own
 * headers.
 */
#pragma once

class AppPort;
class ArchivePort;
class DocListPort;
class EditorPort;
class IntakePort;
class NavigationPort;
class OutputPort;
class PreferencesPort;
class SearchPort;
class SyncPort;
class ViewerPort;

// The ports of the controllers, filled once every controller is made.
struct ControllerPorts
{
    AppPort *app = nullptr;
    ArchivePort *archive = nullptr;
    DocListPort *docList = nullptr;
    EditorPort *editor = nullptr;
    IntakePort *intake = nullptr;
    NavigationPort *navigation = nullptr;
    OutputPort *output = nullptr;
    PreferencesPort *preferences = nullptr;
    SearchPort *search = nullptr;
    SyncPort *sync = nullptr;
    ViewerPort *viewer = nullptr;
};
