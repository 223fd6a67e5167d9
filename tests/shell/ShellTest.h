#pragma once
#include <QMdiSubWindow>

#include "core/ui/KvrApplication.h"
#include "frame/Forms.h"
#include "frame/MAINROUTINE.h"
#include "support/TestSupport.h"

// The frame with its start-up forms, shown offscreen; errors land in `errors`.
class ShellTest : public kvr::test::HomeTest {
protected:
    void SetUp() override;
    void TearDown() override;
    kvr::ui::TMainForm& main() { return *kvr::ui::forms().MainForm; }
    // Names of the frame's child windows in creation order.
    QStringList childNames() const;
    template <typename T>
    T* child() const
    {
        for (QMdiSubWindow* sub : kvr::ui::forms().MainForm->mdiArea()->subWindowList())
            if (auto* w = qobject_cast<T*>(sub->widget())) return w;
        return nullptr;
    }
    // Lets deferred deletions and queued events run.
    static void settle();
    void writeSettings(const QByteArray& text);

    QStringList errors;
};
