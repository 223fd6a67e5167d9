#pragma once
#include <QByteArray>
#include <QString>

namespace kvr::test {

// A pseudo-terminal: the program under test opens slavePath() as its serial port; the test
// plays the instrument on the master side.
class Pty {
public:
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool isOpen() const { return master_ >= 0; }
    QString slavePath() const { return slavePath_; }
    int masterFd() const { return master_; }

    void write(const QByteArray& bytes);
    // Whatever arrives within timeoutMs (returns as soon as at least `atLeast` bytes came).
    QByteArray read(int timeoutMs, int atLeast = 1);
    void closeMaster();

private:
    int master_ = -1;
    int slave_ = -1;  // kept open so the master does not see a hang-up before the program opens
    QString slavePath_;
};

}  // namespace kvr::test
