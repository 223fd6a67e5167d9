/*
 * The base of the wizard pages. The constructor names the page, titles it and frees it when it
 * closes. showPage puts the page into a child window of the frame, then sizes and places it.
 * addBackNext builds the footer row. closePage closes the child window that holds the page, or the
 * page itself if there is none.
 */
#include "link/ui/WizardPage.h"

#include <QMdiSubWindow>

#include "core/ui/Frame.h"

namespace kvr::ui {

WizardPage::WizardPage(Frame& frame, const QString& name, const QString& caption) : frame_(frame)
{
    setObjectName(name);
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose);
}

void WizardPage::showPage(const QSize& size)
{
    QMdiSubWindow* sub = frame_.addChild(this);
    sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    sub->resize(size);
    // Centred in the frame's client area.
    const QSize area = frame_.childAreaSize();
    // For example, a 460 by 300 page in an 800 by 600 area moves to 170, 100. If the area is
    // smaller than the page, the position is clamped to 0.
    sub->move(std::max(0, (area.width() - size.width()) / 2), std::max(0, (area.height() - size.height()) / 3));
    frame_.showChild(sub);
}

void WizardPage::addBackNext(QVBoxLayout* layout, QPushButton*& next, QPushButton*& back)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    back = new QPushButton(QStringLiteral("Back"), this);
    back->setObjectName(QStringLiteral("BitBtn2"));
    next = new QPushButton(QStringLiteral("Next"), this);
    next->setObjectName(QStringLiteral("BitBtn1"));
    next->setDefault(true);
    row->addWidget(back);
    row->addWidget(next);
    layout->addLayout(row);
}

void WizardPage::closePage()
{
    // The parent is the child window once showPage has run. Without one, the widget closes itself.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

}  // namespace kvr::ui
