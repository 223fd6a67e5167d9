#pragma once
#include <QDialog>
#include <array>
#include <optional>

#include "export/DeploymentRecord.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace kvr::ui {

// "Deployment Details": what a data centre must know of a deployment, one field per key of the
// record, each checked as it is typed. "Export" takes the record (refused while a field is),
// "Export Without Details" exports with none, "Cancel" exports nothing.
class TDeploymentDetailsDlg : public QDialog {
    Q_OBJECT
public:
    explicit TDeploymentDetailsDlg(QWidget* parent = nullptr);

    // exec()'s answer for "Export Without Details"; "Export" is Accepted, "Cancel" Rejected.
    static constexpr int WithoutDetails = 2;

    // Names the data file the details are for, above the fields.
    void setDataFile(const QString& dataFile);
    // Fills the fields from the record kept at path, values that cannot be used included: they
    // show refused, and the notice above the fields names them. Returns the record as read.
    DeploymentRecord load(const QString& path);
    void setRecord(const DeploymentRecord& record);
    // The fields' values, refused ones included.
    DeploymentRecord record() const;

    // The field of key: a QLineEdit, or for the sector a QComboBox of the sectors and an empty
    // choice. Named after the key.
    QWidget* field(RecordKey key) const { return rows_[size_t(key)].field; }
    QLabel* label(RecordKey key) const { return rows_[size_t(key)].label; }
    // Why the field's value is refused, under the field; hidden while the value is fine.
    QLabel* problem(RecordKey key) const { return rows_[size_t(key)].problem; }
    QString text(RecordKey key) const;

    QLabel* About = nullptr;   // the data file and where the details are kept
    QLabel* Notice = nullptr;  // what a kept record held that cannot be used
    QScrollArea* Fields = nullptr;
    // The export's QARTOD flags (ExportOptions::qualityFlags); starts as the last export left it.
    QCheckBox* QualityFlags = nullptr;
    QPushButton* ExportBtn = nullptr;
    QPushButton* WithoutDetailsBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

private:
    struct Row {
        QWidget* field = nullptr;
        QLabel* label = nullptr;
        QLabel* problem = nullptr;
    };
    QWidget* makeGroup(int first, int end);
    void check(RecordKey key);
    void fitScreen();

    std::array<Row, RecordKeyCount> rows_;
};

// The details step of the windows' export: the dialog, filled from the record kept beside
// dataFile; on "Export" the record is kept there when it changed (a record that cannot be
// written is reported and the export goes on with it). An empty record for "Export Without
// Details", nullopt for "Cancel". Unless cancelled, *qualityFlags (when given) is the quality
// flags' check box, whose state is kept for the next export (see ExportChoices.h).
std::optional<DeploymentRecord> askDeploymentDetails(const QString& dataFile, QWidget* parent,
                                                     bool* qualityFlags = nullptr);

}  // namespace kvr::ui
