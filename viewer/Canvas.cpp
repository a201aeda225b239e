/*
 * Clears an image control to one colour and gives it a new blank bitmap that matches the control's
 * current size.
 */
#include "viewer/Canvas.h"

#include <memory>

void ClearFrame(TImage* image, unsigned long colour)
{
    TCanvas* canvas = image->Canvas();
    const TRect area = canvas->ClipRect();
    canvas->Brush()->setColor(static_cast<TColor>(colour));
    canvas->FillRect(area);
}

void ResizeCanvas(TImage* image)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->setHeight(image->height());
    bitmap->setWidth(image->width());
    image->Picture()->setBitmap(bitmap.get());
}
