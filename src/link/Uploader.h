#pragma once
#include <QObject>

namespace kvr {

// The instrument link: the serial port ApdComPort1, its four packet framers and the upload
// protocols. Owned by the main window (and by `kvr upload`).
class Uploader : public QObject {
    Q_OBJECT
public:
    explicit Uploader(QObject* parent = nullptr);
    ~Uploader() override;

    // Port page "Next": port number and baud rate of ApdComPort1 (the port is not opened).
    void configurePort(int comNumber, int baud);
    // Connect page "Next": open the port, DataFolder := the family's folder, Upload_Files.
    // Throws kvr::Error with the operator's text on failure.
    void startUpload();
    // Upload dialog "Finished": closes the upload file (errors ignored) and disarms framer 4.
    void finished();
    // Closes the port; it can be opened again.
    void DonePort();
};

}  // namespace kvr
