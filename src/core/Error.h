#pragma once
#include <QString>
#include <stdexcept>

namespace kvr {

// A failure that is shown to the operator with its text.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

}  // namespace kvr
