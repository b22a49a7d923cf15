#pragma once

class Main;

// The construction of the main window's controls, in the designed order of
// the four designer steps. Rectangles are given in window coordinates of the
// designed 1346 x 978 window and placed relative to each control's parent.
namespace MainWindowControls {

void createPagePanel(Main &m);
// The add/edit form on page 2.
void createFormControls(Main &m);
// The view page's top bar, the intake box, the save box, the add page's top
// bar and the save-check pop-up.
void createBoxControls(Main &m);
// The document list, the view page's bottom bar, the sidebar list, the
// toolbar, the status bar and their timers.
void createListAndToolbarControls(Main &m);
// The view switches, pager, preview panel, separators, share button, search
// field, timers, web view and pop-overs.
void createSwitchesAndPopovers(Main &m);
// Tab goes through each parent's controls in their designed tab positions.
void applyTabOrder(Main &m);

} // namespace MainWindowControls
