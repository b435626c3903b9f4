#pragma once

#include <QString>

class MainControls;

// Counts the video files (".mp4", ".flv", ".mov", exact case) directly in `folder`
// and writes the count and their names to the diagnostic fields.
void countDocuments(MainControls& controls, const QString& folder);
