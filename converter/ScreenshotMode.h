#pragma once
// Pictures of the windows for the documentation: when CODETINT_SCREENSHOT_DIR names a folder, the
// program fills in a sample, saves it to ~/Module1.htm, grabs its main window, the result window
// and its preview there, and quits.
class MainWindow;

bool ScreenshotRequested();
// Returns the program's exit status: 0 when every picture was saved.
int TakeScreenshots(MainWindow& window);
