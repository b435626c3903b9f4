#pragma once

#include "controls/previewcontrolsgadget.h"

// The gadget PreviewControls, its controls and their looks, comes from previewcontrols.json
// (the build writes it); what the group does is declared here.

class QImage;

void buttonsOnPreviewPage(PreviewControls& c);

// The play button plays the newest local clip or the stored clip on show, never both.
enum class PlayRole { Local, Cloud };
void setPlayRole(PreviewControls& c, PlayRole role);

// Puts a picture into the thumbnail panel at the panel's place, scaled by 1.5 when it is
// landscape and by 2.6 otherwise (the view caps it to the frame, keeping its shape); an
// empty picture leaves the panel empty.
void showInThumbnailPanel(PreviewControls& c, const QImage& picture);
