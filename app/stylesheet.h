#pragma once

class QString;
class QWidget;

// Reads a style sheet file and makes it the widget's own style sheet (not the
// application's), so it reaches the widget's children and the dialogs parented
// to it. Returns false and leaves the widget untouched when the file cannot be
// opened.
bool applyStyleSheetFile(QWidget *widget, const QString &path);

// The two themes compiled into the resources.
bool applyLightStyle(QWidget *widget);
bool applyBlueStyle(QWidget *widget);

// Makes the theme's sheet the application's, so that every window the tool
// opens follows it: the editors, the file and message dialogs, the label
// editor and About. Returns false and changes nothing when the sheet cannot
// be read.
bool applyApplicationTheme(bool dark);
