#pragma once
#include <QIcon>
#include <QMdiArea>
#include <QPixmap>

namespace kvr::ui {

// The program's own artwork, drawn rather than stored: the frame's backdrop and the icon.
QPixmap backdropPixmap(const QSize& size);
QIcon applicationIcon();

// The frame's client area with the backdrop stretched over it.
class BackdropMdiArea : public QMdiArea {
public:
    using QMdiArea::QMdiArea;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace kvr::ui
