/*
 * Builds the "Start Upload" dialog, which is shown while the unit uploads. While it is visible, a
 * 250 ms timer refreshes the progress line from the uploader, and the uploader's notices are
 * appended to the summary box. When the uploader signals ended, the box is replaced by the full
 * summary and the Open buttons appear. "Finished", closing the window and "Open" all end through
 * finishUpload. The first two ask first while a block file is incomplete.
 */
#include "link/ui/COMMUNICATE_4.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QUrl>
#include <QVBoxLayout>

#include "core/ui/Frame.h"
#include "core/ui/KvrApplication.h"
#include "link/Uploader.h"
#include "link/ui/SELECTION_1.h"

namespace kvr::ui {

TCommunicate4::TCommunicate4(Frame& frame, QWidget* parent) : QDialog(parent), frame_(frame)
{
    setObjectName(QStringLiteral("Communicate4"));
    setWindowTitle(QStringLiteral("Start Upload"));
    auto* layout = new QVBoxLayout(this);
    for (const char* text :
         {"Select UPLOAD. ", "When KVR has FINISHED UPLOADING DATA select EXIT", "Select Finished Button , below."})
        layout->addWidget(new QLabel(QString::fromLatin1(text), this));
    Progress = new QLabel(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Sized for a long sample progress line plus 16 px of margin, so that the label has room for
    // large counts.
    Progress->setMinimumWidth(
        QFontMetrics(Progress->font())
            .horizontalAdvance(QStringLiteral("file 99: 9999 blocks (99 rejected), 9999999 bytes, 9999 B/s, 999:59")) +
        16);
    layout->addWidget(Progress);
    Summary = new QPlainTextEdit(this);
    Summary->setObjectName(QStringLiteral("Summary"));
    Summary->setReadOnly(true);
    Summary->setMinimumHeight(90);
    Summary->setPlaceholderText(QStringLiteral("What the upload stored appears here when it ends."));
    layout->addWidget(Summary);
    OKButton = new QPushButton(QStringLiteral("Finished"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    OpenButton = new QPushButton(QStringLiteral("Open"), this);
    OpenButton->setObjectName(QStringLiteral("OpenButton"));
    OpenFolderButton = new QPushButton(QStringLiteral("Open Folder"), this);
    OpenFolderButton->setObjectName(QStringLiteral("OpenFolderButton"));
    auto* row = new QHBoxLayout;
    row->addWidget(OpenButton);
    row->addWidget(OpenFolderButton);
    row->addStretch();
    row->addWidget(OKButton);
    layout->addLayout(row);
    connect(OKButton, &QPushButton::clicked, this, [this] { guard([this] { OKButtonClick(); }); });
    connect(OpenButton, &QPushButton::clicked, this, [this] {
        guard([this] {
            // The file is read before finishUpload, which finishes the upload and opens the
            // selection page, and is opened after it. "Open" is visible only after the upload has
            // ended.
            const QString file = frame_.uploader().dataFileToOpen();
            finishUpload();
            frame_.openDataFile(file);
        });
    });
    connect(OpenFolderButton, &QPushButton::clicked, this,
            [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(frame_.uploader().uploadFolder())); });

    progressTimer_.setInterval(250);
    connect(&progressTimer_, &QTimer::timeout, this, &TCommunicate4::updateProgress);
}

void TCommunicate4::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Uploader& uploader = frame_.uploader();
    Summary->clear();
    showEndButtons(false);
    // Filled at once, so the label does not wait for the first 250 ms tick.
    updateProgress();
    progressTimer_.start();
    // Connected while shown: the dialog lives for the whole run, uploads come and go.
    connect(&uploader, &Uploader::notice, this, &TCommunicate4::showNotice, Qt::UniqueConnection);
    connect(&uploader, &Uploader::ended, this, &TCommunicate4::showSummary, Qt::UniqueConnection);
}

void TCommunicate4::hideEvent(QHideEvent* event)
{
    progressTimer_.stop();
    // Drops every uploader connection to this dialog, so nothing the uploader emits while the
    // dialog is hidden reaches it.
    disconnect(&frame_.uploader(), nullptr, this, nullptr);
    QDialog::hideEvent(event);
}

void TCommunicate4::updateProgress() { Progress->setText(progressText(frame_.uploader().progress())); }

void TCommunicate4::showNotice(const QString& text) { Summary->appendPlainText(text); }

void TCommunicate4::showEndButtons(bool ended)
{
    const Uploader& uploader = frame_.uploader();
    OpenButton->setVisible(ended);
    OpenFolderButton->setVisible(ended);
    // A path that is empty or no longer exists leaves the button disabled.
    OpenButton->setEnabled(ended && QFileInfo::exists(uploader.dataFileToOpen()));
    OpenFolderButton->setEnabled(ended && QFileInfo::exists(uploader.uploadFolder()));
}

void TCommunicate4::showSummary()
{
    showEndButtons(true);
    updateProgress();
    // Replaces the notices appended one by one with the uploader's complete summary, which repeats
    // them. The UploadEnd argument of ended is not used here.
    Summary->setPlainText(frame_.uploader().summary().join(QLatin1Char('\n')));
}

bool TCommunicate4::stopAgreed()
{
    const QString kept = frame_.uploader().fileInProgressText();
    if (kept.isEmpty()) return true;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Start Upload"),
                    kept + QStringLiteral(" End the upload now?"), QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("FinishQuestion"));
    // Defaults to No, so Enter does not end the upload.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void TCommunicate4::reject()
{
    // Closing the window ends the upload as "Finished" does: an upload that went on unseen
    // would keep the port and the file.
    if (stopAgreed()) finishUpload();
}

void TCommunicate4::OKButtonClick()
{
    if (stopAgreed()) finishUpload();
}

void TCommunicate4::finishUpload()
{
    // accept() hides the dialog first, so hideEvent has stopped the timer and dropped the
    // connections before finished() stores and closes. Its false result is not checked here.
    accept();
    frame_.uploader().finished();
    TSelection1::create(frame_);
}

}  // namespace kvr::ui
