#pragma once

// Gives the stock controls the view takes from Qt Quick Controls (the file chooser's) the
// app's own font, Calibri, in place of the desktop's. The view's own items name their
// fonts themselves. Call it before the view is loaded.
void installViewFont();
