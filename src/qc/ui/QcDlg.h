#pragma once
#include <QDialog>
#include <QHash>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kvr::ui {

// "Quality Control": the limits of Setup/qc.ini, one channel caption at a time. Every field is
// checked as it is typed and with the others of its test; a refused value is marked, its reason
// shown under the test's group, and neither the list nor Save nor OK can be used until it is
// mended. An empty field leaves its test's key unset. Edits of several captions are kept until
// Save or OK writes them.
class TQcDlg : public QDialog {
    Q_OBJECT
public:
    // Reads Setup/qc.ini, writing the default file first when there is none (throws kvr::Error
    // when it cannot). The list holds the file's sections and the captions the current family
    // gives its channels.
    explicit TQcDlg(QWidget* parent = nullptr);

    // Shows the limits of caption (added to the list when it is not in it).
    void choose(const QString& caption);
    QString caption() const { return caption_; }

    // The field of a key of thresholdKeys(), named after the key.
    QLineEdit* field(const QString& key) const;
    // Why a test's values are refused, under its group; hidden while they are fine. Tests in
    // the order gross range, spike, rate of change, flat line.
    QLabel* problem(int test) const;
    static constexpr int TestCount = 4;
    // Whether the field's value is refused (alone or with the others of its test).
    bool refused(const QString& key) const;

    // Writes every edited caption's keys to the file. Throws kvr::Error when it cannot.
    void save();

    QListWidget* Captions = nullptr;
    QLabel* About = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

private:
    void check();
    void showCaption(const QString& caption);
    QStringList texts() const;

    QString path_;
    QString caption_;
    QList<QLineEdit*> fields_;            // in the order of thresholdKeys()
    QList<QLabel*> problems_;             // one per test
    QList<bool> refused_;                 // per field
    QHash<QString, QStringList> edited_;  // caption -> its fields' texts, not yet written
    bool filling_ = false;
};

// The dialog from the frame's menu; OK writes what was edited (a file that cannot be written
// is reported and the dialog stays).
void showQcDialog(QWidget* parent);

}  // namespace kvr::ui
