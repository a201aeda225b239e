/*
 * Draws into bitmaps held as 32-bit RGB QImages and shows them in an image control. TCanvas
 * methods write straight into their bitmap's image and then call TBitmap::changed, which runs
 * OnChange when it is set. TImage sets OnChange to schedule a repaint of its widget, which draws
 * the bitmap unscaled at its top-left corner. TBitmap keeps its width and height in its own
 * fields, and a zero size leaves the image null, which the drawing methods check for or clip
 * against.
 */
#include "platform/ui/Image.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "platform/ui/QtBridge.h"

namespace {
// The colour goes through ColorToRGB before its red, green and blue bytes are taken; qRgb makes
// the pixel opaque.
QRgb toQRgb(TColor c)
{
    const TColor rgb = ColorToRGB(c);
    return qRgb(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

// Takes a non-const reference, so the const measuring methods pass a copy of font_. Antialiasing
// is off, so glyph edges are not blended with the background.
QFont canvasFont(TFont& f)
{
    QFont q;
    q.setFamilies(mappedFontFamilies(f.name()));
    q.setPixelSize(fontPixelSize(f.height()));
    q.setStyleStrategy(QFont::NoAntialias);
    return q;
}

// New pixels of a bitmap are white.
QImage blankImage(int w, int h)
{
    // A negative size is clamped to zero, and a zero width or height gives a null image.
    QImage img(std::max(w, 0), std::max(h, 0), QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// TCanvas

TRect TCanvas::ClipRect() const { return TRect(0, 0, bitmap_->width(), bitmap_->height()); }

void TCanvas::changed() { bitmap_->changed(); }

// Edges are sorted and clipped to the image, with Right and Bottom exclusive: Rect(6, 1, -2, 3) on
// a 4-wide image fills columns 0 to 3 of rows 1 and 2. An area that clips to nothing returns
// before changed(), so no repaint is requested.
void TCanvas::FillRect(const TRect& r)
{
    QImage& img = bitmap_->image();
    const int x0 = std::max(0, std::min(r.Left, r.Right));
    const int x1 = std::min(img.width(), std::max(r.Left, r.Right));
    const int y0 = std::max(0, std::min(r.Top, r.Bottom));
    const int y1 = std::min(img.height(), std::max(r.Top, r.Bottom));
    if (x0 >= x1 || y0 >= y1)
        return;
    const QRgb c = toQRgb(brush_.color());
    for (int y = y0; y < y1; ++y) {
        // Format_RGB32 stores one QRgb per pixel, so a row can be filled as an array.
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        std::fill(line + x0, line + x1, c);
    }
    changed();
}

int TCanvas::TextWidth(const std::string& text) const
{
    TFont f = font_;
    return QFontMetrics(canvasFont(f)).horizontalAdvance(toQ(text));
}

// The text is ignored: the result is the font's line height, the same for any string.
int TCanvas::TextHeight(const std::string& text) const
{
    (void)text;
    TFont f = font_;
    return QFontMetrics(canvasFont(f)).height();
}

// The background box spans the text's advance width and the font's line height, and the baseline
// sits ascent pixels down, so (x, y) is the box's top-left. The pen position and the change notice
// are updated even when the image is null.
void TCanvas::TextOut(int x, int y, const std::string& text)
{
    QImage& img = bitmap_->image();
    const QString q = toQ(text);
    const QFont font = canvasFont(font_);
    const QFontMetrics fm(font);
    const int w = fm.horizontalAdvance(q);
    if (!img.isNull()) {
        QPainter p(&img);
        p.fillRect(QRect(x, y, w, fm.height()), QColor(toQRgb(brush_.color())));
        p.setFont(font);
        p.setPen(QColor(toQRgb(font_.color())));
        p.drawText(x, y + fm.ascent(), q);
    }
    penPos_ = TPoint{x + w, y};
    changed();
}

void TCanvas::MoveTo(int x, int y) { penPos_ = TPoint{x, y}; }

void TCanvas::LineTo(int x, int y)
{
    QImage& img = bitmap_->image();
    // The painter lives only inside this block, so painting has ended before changed() triggers a
    // repaint.
    if (!img.isNull()) {
        QPainter p(&img);
        QPen pen{QColor(toQRgb(pen_.color()))};
        pen.setWidth(pen_.width());
        // Pens wider than one pixel get round caps; one-pixel lines get flat caps.
        pen.setCapStyle(pen_.width() > 1 ? Qt::RoundCap : Qt::FlatCap);
        p.setPen(pen);
        p.drawLine(penPos_.x, penPos_.y, x, y);
    }
    penPos_ = TPoint{x, y};
    changed();
}

// Outside the bitmap the result is clNone; inside, the pixel comes back as a plain RGB TColor.
TColor TCanvas::Pixel(int x, int y) const
{
    const QImage& img = bitmap_->image();
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height())
        return clNone;
    const QRgb c = img.pixel(x, y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

void TCanvas::setPixel(int x, int y, TColor c)
{
    QImage& img = bitmap_->image();
    // Writes outside the bitmap are dropped, with no change notice.
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height())
        return;
    img.setPixel(x, y, toQRgb(c));
    changed();
}

// ---------------------------------------------------------------------------------------------
// TBitmap, TPicture

TBitmap::TBitmap() : image_(std::make_unique<QImage>()), canvas_(std::make_unique<TCanvas>(this)) {}

TBitmap::TBitmap(int width, int height) : TBitmap() { setSize(width, height); }

// Delegating first gives this bitmap its own image and canvas; Assign then copies only the pixels
// and the size, so the other bitmap's canvas tools and OnChange are not taken over.
TBitmap::TBitmap(const TBitmap& other) : TBitmap() { Assign(&other); }

TBitmap& TBitmap::operator=(const TBitmap& other)
{
    Assign(&other);
    return *this;
}

TBitmap::~TBitmap() = default;

int TBitmap::width() const { return w_; }
int TBitmap::height() const { return h_; }
void TBitmap::setWidth(int w) { setSize(w, h_); }
void TBitmap::setHeight(int h) { setSize(w_, h); }

void TBitmap::setSize(int w, int h)
{
    w = std::max(w, 0);
    h = std::max(h, 0);
    // An unchanged size returns early, with no change notice.
    if (w == w_ && h == h_)
        return;
    // Resizing 4x3 to 2x5 keeps the top-left 2x3 block; rows 3 and 4 come out white from
    // blankImage.
    QImage next = blankImage(w, h);
    // Painting is skipped when either image is null, so growing from 0x0 yields a plain white
    // bitmap.
    if (!image_->isNull() && !next.isNull()) {
        // What was drawn stays in the part both sizes share.
        QPainter p(&next);
        p.drawImage(0, 0, *image_);
    }
    *image_ = next;
    w_ = w;
    h_ = h;
    changed();
}

bool TBitmap::empty() const { return w_ == 0 || h_ == 0; }

void TBitmap::Assign(const TBitmap* other)
{
    // A null or self source is ignored; copy() gives this bitmap its own pixel data.
    if (!other || other == this)
        return;
    *image_ = other->image_->copy();
    w_ = other->w_;
    h_ = other->h_;
    changed();
}

const QImage& TBitmap::image() const { return *image_; }
QImage& TBitmap::image() { return *image_; }

bool TBitmap::SaveToFile(const std::string& pngPath) const
{
    // Returns false for an empty bitmap as well as for a failed write.
    return !image_->isNull() && image_->save(toQ(pngPath), "PNG");
}

void TBitmap::changed()
{
    if (OnChange)
        OnChange();
}

TPicture::TPicture() : bitmap_(std::make_unique<TBitmap>()) {}
TPicture::~TPicture() = default;

void TPicture::setBitmap(const TBitmap* b)
{
    // A null bitmap empties the picture; setSize(0, 0) fires OnChange only if the bitmap had a
    // size.
    if (b)
        bitmap_->Assign(b);
    else
        bitmap_->setSize(0, 0);
}

// ---------------------------------------------------------------------------------------------
// TImage

namespace {
// Draws the picture's bitmap unscaled at the widget's origin; with no picture or an empty bitmap,
// nothing is drawn from it.
class ImageWidget : public QWidget {
public:
    TPicture* picture = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!picture || picture->Bitmap()->empty())
            return;
        QPainter p(this);
        p.drawImage(0, 0, picture->Bitmap()->image());
    }
};
}  // namespace

TImage::TImage(TWinControl* parent) : TControl(parent, new ImageWidget), picture_(std::make_unique<TPicture>())
{
    makeGraphic();
    auto* w = static_cast<ImageWidget*>(widget());
    w->resize(105, 105);
    w->picture = picture_.get();
    // The callback holds the widget pointer, so every bitmap change schedules a repaint through
    // update().
    picture_->Bitmap()->OnChange = [w] { w->update(); };
}

TImage::~TImage()
{
    // The widget is unhooked from the picture and the callback is cleared before picture_ is
    // destroyed, so a later paint finds no picture and the bitmap no longer refers to the widget.
    static_cast<ImageWidget*>(widget())->picture = nullptr;
    picture_->Bitmap()->OnChange = nullptr;
}

TCanvas* TImage::Canvas()
{
    TBitmap* b = picture_->Bitmap();
    // Only an empty bitmap is sized to the control. Once sized, it keeps its size when the control
    // is resized, and a control of zero width or height leaves it empty.
    if (b->empty())
        b->setSize(width(), height());
    return b->Canvas();
}
