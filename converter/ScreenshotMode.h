#pragma once
// Pictures of the windows for the documentation: when CODETINT_SCREENSHOT_DIR names a folder, the
// program fills in a sample, grabs its main window and the result window there, and quits.
class MainWindow;

bool ScreenshotRequested();
// Returns the program's exit status: 0 when both pictures were saved.
int TakeScreenshots(MainWindow& window);
