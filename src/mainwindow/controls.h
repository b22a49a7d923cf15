#pragma once

struct WindowControls;

// The construction of the main window's controls, in the designed order of
// the four designer steps; the window connects them to its handlers. They need
// the content area (Surface) and the anchoring (ControlAnchors) made first. Rectangles are given in window coordinates of the
// designed 1346 x 978 window and placed relative to each control's parent.
namespace MainWindowControls {

void createPagePanel(WindowControls &ui);
// The add/edit form on page 2.
void createFormControls(WindowControls &ui);
// The view page's top bar, the intake box, the save box, the add page's top
// bar and the save-check pop-up.
void createBoxControls(WindowControls &ui);
// The document list, the view page's bottom bar, the sidebar list, the
// toolbar, the status bar and their timers.
void createListAndToolbarControls(WindowControls &ui);
// The view switches, pager, preview panel, separators, share button, search
// field, timers, web view and pop-overs.
void createSwitchesAndPopovers(WindowControls &ui);
// Tab goes through each parent's controls in their designed tab positions.
void applyTabOrder(WindowControls &ui);

} // namespace MainWindowControls
