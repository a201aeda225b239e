// Bitmap, canvas and image control, checked on pixels; and a PNG grab of a small form.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <string>

#include "platform/ui/Controls.h"
#include "platform/ui/Image.h"
#include "tests/platform_ui/ui_test_app.h"
#include "tests/support/TempDir.h"

namespace {
// Pixels of the area that differ from the colour.
int countOther(const TCanvas& c, const TRect& r, TColor colour)
{
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) n += c.Pixel(x, y) != colour;
    return n;
}

using test_support::TempDir;
}  // namespace

TEST(Canvas, AnImageCanvasIsABitmapOfTheImageSize)
{
    TestApp();
    TForm form;
    auto* image = new TImage(&form);
    image->setBounds(97, 118, 113, 37);
    TCanvas* canvas = image->Canvas();
    const TRect clip = canvas->ClipRect();
    EXPECT_EQ(clip.Left, 0);
    EXPECT_EQ(clip.Top, 0);
    EXPECT_EQ(clip.Right, 113);
    EXPECT_EQ(clip.Bottom, 37);
    EXPECT_EQ(countOther(*canvas, clip, clWhite), 0);  // a new bitmap is blank

    canvas->Brush()->setColor(clBlack);
    canvas->FillRect(clip);
    EXPECT_EQ(countOther(*canvas, clip, clBlack), 0);
    EXPECT_EQ(canvas->Brush()->color(), clBlack);  // the brush keeps its colour
    EXPECT_EQ(canvas->Pixel(113, 0), clNone);

    // The image control paints its bitmap.
    form.Show();
    const QImage shown = image->widget()->grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(0, 0)), QColor(Qt::black));
    EXPECT_EQ(QColor(shown.pixel(112, 36)), QColor(Qt::black));
}

TEST(Canvas, FillTextAndLinesOnPixels)
{
    TestApp();
    TBitmap bmp(200, 100);
    TCanvas* c = bmp.Canvas();

    // Edges given swapped fill the rows between them (bottom edge excluded).
    const TColor violet = ColorHLSToRGB(180, 120, 240);
    c->Brush()->setColor(violet);
    c->FillRect(TRect(10, 40, 30, 20));
    EXPECT_EQ(countOther(*c, TRect(10, 20, 30, 40), violet), 0);
    EXPECT_EQ(c->Pixel(10, 40), clWhite);
    EXPECT_EQ(c->Pixel(9, 20), clWhite);
    EXPECT_EQ(c->Pixel(30, 20), clWhite);
    c->FillRect(TRect(-50, -50, 5, 5));  // clipped to the bitmap
    EXPECT_EQ(c->Pixel(0, 0), violet);

    // Text: brush background, font colour, pen moved to its right end.
    c->Brush()->setColor(clWhite);
    c->Font()->setColor(clBlack);
    const int w = c->TextWidth("[Hz]");
    const int h = c->TextHeight("[Hz]");
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    c->TextOut(60, 10, "[Hz]");
    EXPECT_EQ(c->PenPos().x, 60 + w);
    EXPECT_EQ(c->PenPos().y, 10);
    EXPECT_GT(countOther(*c, TRect(60, 10, 60 + w, 10 + h), clWhite), 0);
    c->Brush()->setColor(clSkyBlue);
    c->TextOut(120, 60, "a");
    EXPECT_EQ(c->Pixel(120, 60), clSkyBlue);  // the text box is filled with the brush

    // A vertical line with the pen colour and width.
    const TColor green = ColorHLSToRGB(60, 120, 240);
    c->Pen()->setColor(green);
    c->Pen()->setWidth(2);
    c->MoveTo(8, 90);
    c->LineTo(8, 50);
    EXPECT_EQ(c->PenPos().x, 8);
    EXPECT_EQ(c->PenPos().y, 50);
    for (int y = 52; y <= 88; ++y) EXPECT_EQ(c->Pixel(8, y), green) << y;
    EXPECT_EQ(c->Pixel(12, 70), clWhite);
    EXPECT_EQ(c->Pixel(8, 95), clWhite);
}

TEST(Bitmap, SizesCopiesAndPictures)
{
    TestApp();
    TBitmap bmp;
    EXPECT_TRUE(bmp.empty());
    bmp.setHeight(37);  // height first, then width, as the canvas routines do
    EXPECT_TRUE(bmp.empty());
    bmp.setWidth(113);
    EXPECT_EQ(bmp.width(), 113);
    EXPECT_EQ(bmp.height(), 37);
    bmp.Canvas()->Brush()->setColor(clNavy);
    bmp.Canvas()->FillRect(TRect(0, 0, 113, 37));
    bmp.setSize(120, 40);  // grown: the new part is white, the old part kept
    EXPECT_EQ(bmp.Canvas()->Pixel(112, 36), clNavy);
    EXPECT_EQ(bmp.Canvas()->Pixel(119, 39), clWhite);

    TPicture picture;
    TCanvas* kept = picture.Bitmap()->Canvas();
    picture.setBitmap(&bmp);  // a copy
    bmp.Canvas()->Brush()->setColor(clRed);
    bmp.Canvas()->FillRect(TRect(0, 0, 120, 40));
    EXPECT_EQ(picture.Bitmap()->width(), 120);
    EXPECT_EQ(picture.Bitmap()->Canvas()->Pixel(0, 0), clNavy);
    EXPECT_EQ(picture.Bitmap()->Canvas(), kept);

    // A fresh bitmap assigned to an image leaves it blank at its own size.
    TForm form;
    auto* image = new TImage(&form);
    image->setBounds(0, 0, 65, 408);
    image->Canvas()->Brush()->setColor(clBlack);
    image->Canvas()->FillRect(image->Canvas()->ClipRect());
    image->setBounds(0, 0, 70, 300);
    TBitmap fresh;
    fresh.setHeight(image->height());
    fresh.setWidth(image->width());
    image->Picture()->setBitmap(&fresh);
    EXPECT_EQ(image->Picture()->Bitmap()->width(), 70);
    EXPECT_EQ(image->Picture()->Bitmap()->height(), 300);
    EXPECT_EQ(countOther(*image->Canvas(), image->Canvas()->ClipRect(), clWhite), 0);
}

TEST(Grab, ASmallFormWritesAPng)
{
    TestApp();
    TempDir dir;
    TForm form;
    form.setCaption("確認事項");
    form.setFontName("Tahoma");
    form.setFontHeight(-11);
    form.setClientSize(325, 133);
    auto* label = new TLabel(&form);
    label->setBounds(40, 32, 120, 21);
    label->setColor(clSkyBlue);
    label->setCaption("電圧範囲");
    auto* button = new TButton(&form);
    button->setBounds(64, 96, 75, 25);
    button->setCaption("OK");
    form.Show();
    QApplication::processEvents();

    const std::string file = dir.Path("form.png");
    ASSERT_TRUE(form.SaveToPng(file));
    QImage png(QString::fromStdString(file));
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.width(), 325);
    EXPECT_EQ(png.height(), 133);
    // The label's background, right of its text.
    EXPECT_EQ(QColor(png.pixel(155, 50)), QColor(0xA6, 0xCA, 0xF0));
    EXPECT_FALSE(form.SaveToPng(dir.Path("missing/x.png")));
}
