#pragma once
// Preparing the main window's image controls for drawing.
#include "platform/ui/Image.h"

// Fills the image's clip rectangle with colour; the brush keeps that colour afterwards.
void ClearFrame(TImage* image, unsigned long colour);
// Gives the image a fresh blank bitmap of the image's own size.
void ResizeCanvas(TImage* image);
