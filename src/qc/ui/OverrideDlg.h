#pragma once
#include <QDialog>
#include <QStringList>
#include <vector>

#include "qc/QcOverrides.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace kvr::ui {

// "Flag Range": an operator's judgement of a time range: the channels it holds for (those in
// view ticked), good, suspect or bad, and why, in the operator's name. "Flag" waits until the
// range holds a sample, a channel is ticked and a reason given; what is missing is said under
// the fields.
class TFlagRangeDlg : public QDialog {
    Q_OBJECT
public:
    // from, to: the range's times (the data file's clock); rows: how many samples it holds.
    TFlagRangeDlg(QWidget* parent, const QStringList& captions, const QList<int>& ticked, double from, double to,
                  qsizetype rows);

    // The override as it stands, made now.
    qc::Override result() const;

    QLabel* Range = nullptr;
    QListWidget* Channels = nullptr;
    QRadioButton* FlagGood = nullptr;
    QRadioButton* FlagSuspect = nullptr;
    QRadioButton* FlagBad = nullptr;
    QLineEdit* Reason = nullptr;
    QLineEdit* Who = nullptr;
    QLabel* Problem = nullptr;
    QPushButton* FlagBtn = nullptr;

private:
    void check();

    QStringList captions_;
    double from_, to_;
    qsizetype rows_;
    QButtonGroup* flags_ = nullptr;
};

// "Flags Set by Hand": every override kept for a data file, newest last; "Remove" takes the
// chosen ones away. The list as it stands when OK is pressed is what the caller keeps.
class TFlagListDlg : public QDialog {
    Q_OBJECT
public:
    TFlagListDlg(QWidget* parent, const QString& dataFile, std::vector<qc::Override> overrides);

    const std::vector<qc::Override>& overrides() const { return overrides_; }
    // Removes the rows chosen in the table.
    void removeChosen();

    QTableWidget* Table = nullptr;
    QPushButton* RemoveBtn = nullptr;
    QPushButton* OkBtn = nullptr;

private:
    void fill();
    std::vector<qc::Override> overrides_;
};

// The operator's name for a judgement: the login name, as the system gives it.
QString operatorName();

}  // namespace kvr::ui
