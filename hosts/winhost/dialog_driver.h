// What winhost does with the windows a plug-in opens on its thread: every
// message box has its text printed ("message: TEXT") and is closed; dialogs
// are driven by a script, one step at a time: the control is set, then the
// notification a user's action would send is posted to the active dialog.
//
// Script lines (blank lines and lines starting with '#' are skipped):
//   click ID          press button ID
//   press ID KEYS     press the left mouse button on control ID with KEYS
//                     held: shift, ctrl, shift+ctrl or none
//   scroll ID POS     move scroll bar ID to POS
//   line ID STEP      press scroll bar ID's left (STEP -1) or right (+1) arrow
//   page ID STEP      click scroll bar ID left (-1) or right (+1) of its thumb
//   track ID POS      drag scroll bar ID's thumb to POS, not yet released
//   select ID INDEX   choose entry INDEX of list or drop-down list ID
//   text ID WORDS     type WORDS into edit field ID
//   answer ID         answer the next message box with button ID (default OK, else Yes)
//   shot FILE.bmp     save a picture of the active dialog
//   look FILE.bmp     the same without asking the dialog to repaint first
//   where 0           print "window: X Y WIDTH HEIGHT screen WIDTH HEIGHT"
//   drag ID X1 Y1 X2 Y2  drag with the left button in control ID (client coordinates)
//   pixels ID FILE.ppm   save the client area of control ID as the screen shows it
//   show ID           print "control ID: enabled|disabled|absent 'TEXT'" (a
//                     scroll bar adds "position P range MIN MAX")
//   items ID          print "items ID: ENTRY|ENTRY|..." of drop-down list ID
//   focus 0           print "focus: ID default: ID" of the active dialog
//   title 0 TEXT      wait until the active dialog's caption is TEXT
//   wait MS           let MS milliseconds pass
//   help MS           print "help: TITLE" of the topic the help engine shows
//                     (waiting up to MS for one) or "help: none"
#pragma once

#include <string>
#include <vector>

namespace tessary::winhost {

struct ScriptStep {
  std::string command;
  int id = 0;
  std::string argument;  // the rest of the line after ID
  int line = 0;
};

bool readScript(const std::string& path, std::vector<ScriptStep>& steps, std::string& reason);

// Installs the hook on the calling thread and starts the script.
void startDriving(std::vector<ScriptStep> steps);
void stopDriving();
// Steps not yet carried out when the dialogs have closed.
int unfinishedSteps();

}  // namespace tessary::winhost
