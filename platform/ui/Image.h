#pragma once
// Bitmap, canvas and image control. A bitmap is a QImage; its canvas draws on it directly, and an image
// control paints its picture's bitmap at its top-left corner. Colours are TColor (0x00BBGGRR).
#include <functional>
#include <memory>
#include <string>

#include "platform/core/colors.h"
#include "platform/ui/Controls.h"

class QImage;
class TBitmap;

struct TPoint {
    int x = 0;
    int y = 0;
};

// Right and Bottom lie just outside the rectangle.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    TRect() = default;
    TRect(int l, int t, int r, int b) : Left(l), Top(t), Right(r), Bottom(b) {}
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
};
inline TRect Rect(int l, int t, int r, int b) { return TRect(l, t, r, b); }

class TBrush {
public:
    TColor color() const { return color_; }
    void setColor(TColor c) { color_ = c; }

private:
    TColor color_ = clWhite;
};

class TPen {
public:
    TColor color() const { return color_; }
    void setColor(TColor c) { color_ = c; }
    int width() const { return width_; }
    void setWidth(int w) { width_ = w < 1 ? 1 : w; }

private:
    TColor color_ = clBlack;
    int width_ = 1;
};

// Negative height = pixel height of the characters.
class TFont {
public:
    TColor color() const { return color_; }
    void setColor(TColor c) { color_ = c; }
    int height() const { return height_; }
    void setHeight(int h) { height_ = h; }
    std::string name() const { return name_; }
    void setName(const std::string& n) { name_ = n; }

private:
    TColor color_ = clBlack;
    int height_ = -11;
    std::string name_ = "Tahoma";
};

// Drawing on a bitmap. Texts are drawn with the brush colour as their background.
class TCanvas {
public:
    explicit TCanvas(TBitmap* bitmap) : bitmap_(bitmap) {}
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TBrush* Brush() { return &brush_; }
    TPen* Pen() { return &pen_; }
    TFont* Font() { return &font_; }
    // The whole bitmap.
    TRect ClipRect() const;
    TRect clipRect() const { return ClipRect(); }
    // Convenience setters of the three tools.
    void setBrushColor(TColor c) { brush_.setColor(c); }
    void setPenColor(TColor c) { pen_.setColor(c); }
    void setPenWidth(int w) { pen_.setWidth(w); }
    void setFontColor(TColor c) { font_.setColor(c); }
    void setFontHeight(int h) { font_.setHeight(h); }

    // Fills with the brush; a rectangle given with its edges swapped fills the same area.
    void FillRect(const TRect& r);
    // Text with its top-left corner at (x, y); the pen position moves to its right end.
    void TextOut(int x, int y, const std::string& text);
    int TextWidth(const std::string& text) const;
    int TextHeight(const std::string& text) const;
    void MoveTo(int x, int y);
    // A line with the pen from the pen position; the pen position moves to (x, y).
    void LineTo(int x, int y);
    TPoint PenPos() const { return penPos_; }
    void setPenPos(TPoint p) { penPos_ = p; }
    // Reading and writing one pixel; outside the bitmap a read gives clNone.
    TColor Pixel(int x, int y) const;
    TColor Pixels(int x, int y) const { return Pixel(x, y); }
    void setPixel(int x, int y, TColor c);

private:
    friend class TBitmap;
    void changed();
    TBitmap* bitmap_;
    TBrush brush_;
    TPen pen_;
    TFont font_;
    TPoint penPos_;
};

// A bitmap of a given size; new pixels are white.
class TBitmap {
public:
    TBitmap();
    TBitmap(int width, int height);
    TBitmap(const TBitmap& other);
    TBitmap& operator=(const TBitmap& other);
    ~TBitmap();

    int width() const;
    int height() const;
    void setWidth(int w);
    void setHeight(int h);
    void setSize(int w, int h);
    bool empty() const;
    TCanvas* Canvas() { return canvas_.get(); }
    // Copies the other bitmap's pixels (this bitmap keeps its canvas).
    void Assign(const TBitmap* other);
    const QImage& image() const;
    QImage& image();
    bool SaveToFile(const std::string& pngPath) const;

    // Called after every drawing (the image control repaints).
    std::function<void()> OnChange;

private:
    friend class TCanvas;
    void changed();
    std::unique_ptr<QImage> image_;
    std::unique_ptr<TCanvas> canvas_;
    int w_ = 0;
    int h_ = 0;
};

class TPicture {
public:
    TPicture();
    ~TPicture();
    TBitmap* Bitmap() { return bitmap_.get(); }
    // The picture takes a copy.
    void setBitmap(const TBitmap* b);
    void setBitmap(const TBitmap& b) { setBitmap(&b); }
    void Assign(const TBitmap* b) { setBitmap(b); }

private:
    std::unique_ptr<TBitmap> bitmap_;
};

class TImage : public TControl {
public:
    explicit TImage(TWinControl* parent);
    ~TImage() override;
    TPicture* Picture() { return picture_.get(); }
    // The canvas of the picture's bitmap; an empty picture first gets a bitmap of the control's size.
    TCanvas* Canvas();

private:
    std::unique_ptr<TPicture> picture_;
};
