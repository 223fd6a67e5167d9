#include "link/ui/WizardPage.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "core/ui/MAINROUTINE.h"

namespace kvr::ui {

WizardPage::WizardPage(TMainForm& main, const QString& name, const QString& caption) : main_(main)
{
    setObjectName(name);
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose);
}

void WizardPage::showPage(const QSize& size)
{
    QMdiSubWindow* sub = main_.addChild(this);
    sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    sub->resize(size);
    // Centred in the frame's client area.
    const QSize area = main_.mdiArea()->viewport()->size();
    sub->move(std::max(0, (area.width() - size.width()) / 2), std::max(0, (area.height() - size.height()) / 3));
    sub->show();
    main_.mdiArea()->setActiveSubWindow(sub);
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
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

}  // namespace kvr::ui
