#pragma once

// The main window's commands: the menu bar of a desktop (File, View, Window, Help, in the
// platform's style, titles without Alt mnemonics, since Alt with a letter belongs to the chart's
// tools) and the keys of the shortcut table, which a phone keeps without a menu bar. Every command
// acts on the active chart window, the window manager's front one.

class QMainWindow;
class ChartWindow;

// Builds the commands of window, whose central widget is the home page.
void installMainMenu(QMainWindow &window);

// Shows or hides the data window at the page's side; the choice is stored in the settings.
void setDataWindowShown(QMainWindow &window, bool shown);

// Ends the program with the settings written, as the window manager's close button does.
void quitProgram(QMainWindow &window);
