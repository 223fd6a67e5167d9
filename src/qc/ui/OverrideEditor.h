#pragma once
#include <QObject>
#include <QStringList>
#include <vector>

#include "qc/QcOverrides.h"

class QUndoStack;
class QWidget;

namespace kvr {
struct DeploymentData;
}

namespace kvr::ui {

// The operator's flags of one data file as a window edits them: every change is kept in the
// file beside the data at once, and can be undone and redone (each step writes the whole list
// as it stood, so a step that could not be written is mended by the next).
class OverrideEditor : public QObject {
    Q_OBJECT
public:
    // Reads what is kept for dataFile; lines that cannot be read are in problems(), and every
    // write keeps them as comments.
    // Throws kvr::Error when the file exists and cannot be read.
    OverrideEditor(const QString& dataFile, QObject* parent = nullptr);

    const QString& dataFile() const { return dataFile_; }
    const std::vector<qc::Override>& overrides() const { return overrides_; }
    const QStringList& problems() const { return problems_; }
    QUndoStack* history() const { return history_; }

    // Keeps next as the file's overrides, as one step named text. Throws kvr::Error (and keeps
    // what was) when the file cannot be written.
    void change(std::vector<qc::Override> next, const QString& text);
    // Adds one override.
    void add(const qc::Override& o);

Q_SIGNALS:
    // The overrides changed (a change, an undo or a redo).
    void changed();

private:
    friend class OverrideStep;
    void keep(const std::vector<qc::Override>& overrides);

    QString dataFile_;
    std::vector<qc::Override> overrides_;
    QStringList problems_;
    QList<QByteArray> unread_;  // kept as comments by every write
    QUndoStack* history_ = nullptr;
};

// "Flag Range": asks the operator for a judgement of the range from..to of data's channels
// (ticked: those in view) and adds it. Returns false when the operator cancelled.
bool askOverride(QWidget* parent, OverrideEditor& editor, const DeploymentData& data, const QList<int>& ticked,
                 double from, double to);
// "Flags Set by Hand...": the list, with the chosen ones removed as one step.
void editOverrides(QWidget* parent, OverrideEditor& editor);

}  // namespace kvr::ui
