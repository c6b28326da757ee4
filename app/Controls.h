#pragma once

#include "Canvas.h"

#include <QImage>
#include <QLabel>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

// A picture control that shows its own 32-bit image and reports the mouse in image pixels.
class ImageView : public QWidget {
public:
    explicit ImageView(QWidget* parent);

    // Resizes the control and its image (the image keeps what fits).
    void SetImageSize(int width, int height);
    QImage& Picture() { return Image; }
    // The surface the program draws on: the image, unless another canvas was put in its place.
    ::Canvas& Canvas() { return *Surface; }
    void UseCanvas(std::unique_ptr<::Canvas> canvas) { Surface = std::move(canvas); }

    std::function<void(Qt::MouseButton button, Qt::KeyboardModifiers shift, Qt::MouseButtons held, int x, int y)>
        OnMouseDown;
    std::function<void(Qt::MouseButtons held, int x, int y)> OnMouseMove;
    std::function<void()> OnDblClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QImage Image;
    std::unique_ptr<::Canvas> Surface;
};

// A rectangle shape: filled with one colour and outlined with another.
class ShapeView : public QWidget {
public:
    ShapeView(QWidget* parent, TColor fill, TColor line);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TColor Fill;
    TColor LineColor;
};

// A right-aligned label that keeps its right edge and grows to the left to show its whole text, but not over the
// control at its left; a text wider than even that room is drawn condensed, so that no character is lost.
class RightAlignedLabel : public QLabel {
public:
    // Starts at its minimum width with the right edge at right; leftNeighbour (a sibling) bounds its growth.
    RightAlignedLabel(QWidget* parent, int right, int top, int minWidth, int height, const QWidget* leftNeighbour);

    // Sets the text and fits the label to it. The font given before the first text is the label's natural font.
    void SetText(const QString& text);

private:
    static constexpr int Gap = 4;
    int Right;
    int MinWidth;
    const QWidget* LeftNeighbour;
    std::optional<QFont> NaturalFont;
};

// A label that shows a file's path in its width: a path too long loses characters from the middle of its folders,
// so that the file name stays whole; the whole path is in the tooltip.
class PathLabel : public QLabel {
public:
    using QLabel::QLabel;

    // Shows path (elided to the label's width and font) and puts it whole in the tooltip.
    void SetPath(const QString& path);
    // The path as given, whatever part of it the label shows.
    const QString& Path() const { return WholePath; }

private:
    QString WholePath;
};
