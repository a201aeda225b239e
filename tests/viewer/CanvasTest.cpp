// Preparing the image controls for drawing.
#include <gtest/gtest.h>

#include "tests/viewer/ViewerTestSupport.h"
#include "viewer/Canvas.h"

namespace {

using namespace viewer_test;

class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        parent = std::make_unique<TForm>(Application);
        image = new TImage(parent.get());
        // Left 97, top 118, 113 by 37 pixels; the tests expect ClearFrame to give the bitmap
        // exactly this width and height.
        image->setBounds(97, 118, 113, 37);
    }

    // Reads every pixel of the image's bitmap and counts those equal to colour, so a count of
    // width × height means the whole bitmap has that colour.
    static int countPixels(TImage* img, TColor colour)
    {
        TBitmap* b = img->Picture()->Bitmap();
        int n = 0;
        for (int y = 0; y < b->height(); ++y)
            for (int x = 0; x < b->width(); ++x) n += b->Canvas()->Pixel(x, y) == colour;
        return n;
    }

    std::unique_ptr<TForm> parent;
    TImage* image = nullptr;  // owned by parent
};

TEST_F(CanvasTest, ClearFrameFillsTheWholeImageAndTheBrushKeepsTheColour)
{
    struct Case {
        TColor colour;
    };
    const Case cases[] = {{clBlack}, {clWhite}, {0x123456}};
    for (const Case& c : cases) {
        // A red diagonal from corner to corner is drawn before each clear, so any pixel the fill
        // missed would stay red and lower the count.
        image->Canvas()->Pen()->setColor(clRed);
        image->Canvas()->MoveTo(0, 0);
        image->Canvas()->LineTo(112, 36);

        ClearFrame(image, c.colour);
        EXPECT_EQ(image->Picture()->Bitmap()->width(), 113);
        EXPECT_EQ(image->Picture()->Bitmap()->height(), 37);
        EXPECT_EQ(countPixels(image, c.colour), 113 * 37);
        EXPECT_EQ(image->Canvas()->Brush()->color(), c.colour);
    }
    // The next fill without a colour of its own uses the kept one.
    image->Canvas()->FillRect(Rect(0, 0, 10, 10));
    EXPECT_EQ(image->Canvas()->Pixel(5, 5), 0x123456u);
}

TEST_F(CanvasTest, ResizeCanvasGivesABlankBitmapOfTheImagesNewSize)
{
    ClearFrame(image, clBlack);
    struct Case {
        int width, height;
    };
    const Case cases[] = {{1170, 591}, {65, 295}, {113, 37}};
    for (const Case& c : cases) {
        // Each case starts all black, so a resize that kept the old pixels would leave black and
        // fail the zero count.
        ClearFrame(image, clBlack);
        image->setWidth(c.width);
        image->setHeight(c.height);
        ResizeCanvas(image);
        TBitmap* b = image->Picture()->Bitmap();
        EXPECT_EQ(b->width(), c.width);
        EXPECT_EQ(b->height(), c.height);
        EXPECT_EQ(countPixels(image, clBlack), 0) << "the old drawing is gone";
        // Blank means white here: every pixel of the new size is white.
        EXPECT_EQ(countPixels(image, clWhite), c.width * c.height);
    }
}

TEST_F(CanvasTest, ClearFrameOnAnImageWithoutBitmapTakesTheImagesSize)
{
    // Owned by parent like image, and never drawn on before the clear.
    TImage* fresh = new TImage(parent.get());
    fresh->setBounds(1, 114, 65, 408);
    ClearFrame(fresh, clBlack);
    EXPECT_EQ(fresh->Picture()->Bitmap()->width(), 65);
    EXPECT_EQ(fresh->Picture()->Bitmap()->height(), 408);
    EXPECT_EQ(countPixels(fresh, clBlack), 65 * 408);
}

}  // namespace
