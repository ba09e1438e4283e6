#pragma once
// Programs started without a display (cron, systemd, ssh) use Qt's offscreen platform by themselves.

namespace harvelo::widgets {

// True when DISPLAY or WAYLAND_DISPLAY is set.
bool EnvironmentHasDisplay();

// Call before the QApplication is made: without a display and without a platform chosen in QT_QPA_PLATFORM,
// selects the offscreen platform and silences its notes about window-manager features it lacks. Returns
// EnvironmentHasDisplay().
bool UseOffscreenPlatformWithoutDisplay();

}  // namespace harvelo::widgets
