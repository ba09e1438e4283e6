#pragma once
// Programs started without a display (cron, systemd, ssh) use Qt's offscreen platform by themselves; programs
// that are nothing but their window find out before Qt starts whether that window can be seen at all.
#include <optional>
#include <string>

namespace harvelo::widgets {

// True when DISPLAY or WAYLAND_DISPLAY is set.
bool EnvironmentHasDisplay();

// Call before the QApplication is made: without a display and without a platform chosen in QT_QPA_PLATFORM,
// selects the offscreen platform and silences its notes about window-manager features it lacks. Returns
// EnvironmentHasDisplay().
bool UseOffscreenPlatformWithoutDisplay();

// Call before the QApplication is made, with main's arguments. Why a window made now could not be seen,
// completing the sentence "a display is needed ..., but ", or nothing when it can:
// - neither DISPLAY nor WAYLAND_DISPLAY is set and QT_QPA_PLATFORM chooses no platform;
// - QT_QPA_PLATFORM chooses a platform that shows no window (offscreen, minimal);
// - the platform Qt would use cannot start (a display that cannot be reached, "xcb" without DISPLAY, ...).
//   Qt ends a program whose platform cannot start with abort(); the platform is therefore started once in a
//   child process first, which ends (or is ended after kPlatformStartLimit) without touching this one;
// - the X display that the window would go to has not answered a connection within kDisplayAnswerLimit (a
//   listener that accepts and stays silent): Qt, like every X program, would wait for it without end.
std::optional<std::string> WhyNoWindowCanBeShown(int argc, char* argv[]);

}  // namespace harvelo::widgets
